#pragma once

// The installation console against a fresh catalogue database (CatalogueTest), a scratch folder
// as the program directory, and the console itself.

#include "CatalogueTest.h"
#include "DhExch.h"
#include "Sys_PPlk.h"
#include "Unv_DM.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

class ConsoleFixture : public CatalogueTest {
public:
    std::unique_ptr<TSysFPPlk> console;
    std::unique_ptr<QTemporaryDir> scratch;

    void stop()
    {
        console.reset();
        CatalogueTest::stop();
    }

    // A fresh program directory, empty tables, no messages, and a new console.
    void reset()
    {
        console.reset();
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        QVERIFY(QDir().mkpath(at(QStringLiteral("prg"))));
        ProgDir = at(QStringLiteral("prg/"));
        ProgExe = ProgDir + QStringLiteral("Kor5100");
        sql(QStringLiteral("TRUNCATE env.\"STMS0000\", env.\"PLKS0000\" RESTART IDENTITY"));
        seams->prompter.clear();
        seams->platform.halts.clear();
        seams->platform.links.clear();
        seams->platform.desktopDir = at(QStringLiteral("Desktop"));
        QVERIFY(QDir().mkpath(seams->platform.desktopDir));
        console = std::make_unique<TSysFPPlk>();
    }

    QString at(const QString& rel) const { return scratch->filePath(rel); }

    // Adds an option; returns its id.
    int addOption(const QString& firm, const QString& syst, const QString& opcja, const QString& more = {},
                  const QString& moreValues = {}) const
    {
        const QString columns = QStringLiteral("firm,firsmb,syst,syssmb,opcja,opcsmb") + more;
        const QString values = quoted(firm) + QStringLiteral(",'F',") + quoted(syst) + QStringLiteral(",'S',")
                               + quoted(opcja) + QStringLiteral(",'O'") + moreValues;
        return pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (") + columns + QStringLiteral(") VALUES (")
                          + values + QStringLiteral(") RETURNING id"))
            .toInt();
    }

    static QString quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

    // The tree item whose path of texts from the root is given ("Instalacje :" left out).
    QTreeWidgetItem* item(const QStringList& path) const
    {
        QTreeWidgetItem* node = console->VxT->topLevelItem(0);
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; node && i < node->childCount() && !next; ++i) {
                if (node->child(i)->text(0) == text)
                    next = node->child(i);
            }
            node = next;
        }
        return node;
    }

    // Builds the tree and clicks the option firm / syst / opcja as the user does.
    void loadOption(const QString& firm, const QString& syst, const QString& opcja)
    {
        console->Load_Tree();
        QTreeWidgetItem* option = item({firm, syst, opcja});
        QVERIFY(option);
        console->VxTNodeClick(option);
        QVERIFY(console->QPlks_.isOpen());
    }
};
