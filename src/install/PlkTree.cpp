#include "PlkTree.h"

#include "QueryHelpers.h"

namespace {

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
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString firm = FieldStr(rows, QStringLiteral("firm"));
        const QString syst = FieldStr(rows, QStringLiteral("syst"));
        const QString opcja = FieldStr(rows, QStringLiteral("opcja"));
        const int id = FieldInt(rows, QStringLiteral("id"));

        if (first || firm != prevFirm)
            company = addNode(tree, 0, {firm, {}, pnkCompany, firm, none, none, id, 0}, plvCompany);
        if (first || firm + syst != prevFirm + prevSyst) {
            systemFirm = tree.nodes.at(company).rec.Firm;
            system = addNode(tree, company, {syst, {}, pnkSystem, systemFirm, syst, none, id, 0}, plvSystem);
        }
        if (first || firm + syst + opcja != prevFirm + prevSyst + prevOpcja) {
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
