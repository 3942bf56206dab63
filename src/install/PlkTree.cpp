#include "PlkTree.h"

#include "QueryHelpers.h"

#include <QStringView>

#include <initializer_list>

namespace {

// Whether the texts of a, joined, equal those of b, joined, without joining them.
bool sameJoined(std::initializer_list<QStringView> a, std::initializer_list<QStringView> b)
{
    qsizetype la = 0;
    qsizetype lb = 0;
    for (QStringView v : a)
        la += v.size();
    for (QStringView v : b)
        lb += v.size();
    if (la != lb)
        return false;
    auto pa = a.begin();
    auto pb = b.begin();
    qsizetype ia = 0;
    qsizetype ib = 0;
    for (qsizetype n = 0; n < la; ++n) {
        while (ia == pa->size()) {
            ++pa;
            ia = 0;
        }
        while (ib == pb->size()) {
            ++pb;
            ib = 0;
        }
        if (pa->at(ia++) != pb->at(ib++))
            return false;
    }
    return true;
}

int addNode(PlkTree& tree, int parent, TPlkNode rec, int level)
{
    PlkTreeNode node;
    node.rec = std::move(rec);
    node.level = level;
    node.parent = parent;
    tree.nodes.append(std::move(node));
    const int index = int(tree.nodes.size()) - 1;
    if (parent >= 0)
        tree.nodes[parent].children.append(index);
    return index;
}

}

PlkTree PlkTree::Build(RowSet& rows)
{
    PlkTree tree;
    const QString none = QStringLiteral("-1");
    addNode(tree, -1, {QStringLiteral("Instalacje :"), {}, pnkRoot, none, none, none, -1, 24}, plvRoot);
    if (!rows.isOpen())
        return tree;

    // The first row always opens a company, a system and an option: the design's "-1" starting
    // values could match a real row and leave the option without a parent.
    bool first = true;
    QString prevFirm, prevSyst, prevOpcja;
    int company = -1;
    int system = -1;
    QString systemFirm;
    // The fields are found once: a lookup by name for every row costs more than the rest.
    const Field firmField = rows.fieldByName(QStringLiteral("firm"));
    const Field systField = rows.fieldByName(QStringLiteral("syst"));
    const Field opcjaField = rows.fieldByName(QStringLiteral("opcja"));
    const Field idField = rows.fieldByName(QStringLiteral("id"));
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString firm = firmField.asString();
        const QString syst = systField.asString();
        const QString opcja = opcjaField.asString();
        const int id = idField.asInteger();

        if (first || firm != prevFirm)
            company = addNode(tree, 0, {firm, {}, pnkCompany, firm, none, none, id, 0}, plvCompany);
        if (first || !sameJoined({firm, syst}, {prevFirm, prevSyst})) {
            systemFirm = tree.nodes.at(company).rec.Firm;
            system = addNode(tree, company, {syst, {}, pnkSystem, systemFirm, syst, none, id, 0}, plvSystem);
        }
        if (first || !sameJoined({firm, syst, opcja}, {prevFirm, prevSyst, prevOpcja})) {
            const QString systemSyst = tree.nodes.at(system).rec.Syst;
            addNode(tree, system, {opcja, {}, pnkOption, systemFirm, systemSyst, opcja, id, 0}, plvOption);
        }
        prevFirm = firm;
        prevSyst = syst;
        prevOpcja = opcja;
        first = false;
    }
    return tree;
}

int PlkTree::firstCompany() const
{
    return nodes.isEmpty() || nodes.first().children.isEmpty() ? -1 : nodes.first().children.first();
}
