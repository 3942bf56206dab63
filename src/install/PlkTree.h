#pragma once

// The console's company / system / option tree, built from the option table read in the order
// firm, syst, opcja, id. The window maps the nodes onto its tree control.

#include <QList>
#include <QString>

class RowSet;

// The per-node record of the option tree.
struct TPlkNode {
    QString Text;
    QString Info;
    int Kind = 0;
    QString Firm;
    QString Syst;
    QString Opcja;
    int Id = -1;
    int Tag = 0;
};

// Node kinds of TPlkNode::Kind.
enum PlkNodeKind { pnkOption = 1, pnkRoot = 2, pnkCompany = 3, pnkSystem = 5 };
// Tree levels: only options load details.
enum PlkNodeLevel { plvRoot = 0, plvCompany = 1, plvSystem = 2, plvOption = 3 };

struct PlkTreeNode {
    TPlkNode rec;
    int level = plvRoot;
    int parent = -1;       // index in PlkTree::nodes; -1 for the root
    QList<int> children;   // indexes in PlkTree::nodes, in the order added
};

class PlkTree {
public:
    // Node 0 is the root "Instalacje :"; the rest follow in the order they were added.
    QList<PlkTreeNode> nodes;

    // Walks rows from the first to the last (fields firm, syst, opcja, id). A new company starts
    // when firm changes, a new system when firm + syst changes, a new option when firm + syst +
    // opcja changes: the texts are compared concatenated, so "A"+"BC" followed by "AB"+"C" gives a
    // new company and keeps the earlier system node for the option. A closed row set (its
    // statement failed) gives the root alone.
    static PlkTree Build(RowSet& rows);

    // The root's first child (the first company); -1 when the table was empty.
    int firstCompany() const;
};
