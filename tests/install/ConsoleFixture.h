#pragma once

// The installation console against a fresh catalogue database: the data module on it, the test
// seams, a scratch folder as the program directory, and the console itself.

#include "DhExch.h"
#include "PgFixture.h"
#include "Sys_PPlk.h"
#include "TestSeams.h"
#include "Unv_DM.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

class ConsoleFixture {
public:
    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<TUnvFDM> dm;
    std::unique_ptr<TSysFPPlk> console;
    std::unique_ptr<QTemporaryDir> scratch;

    // Creates the database with the catalogue schema; false with the cause in error.
    bool start(const QString& testName, QString& error)
    {
        pg = std::make_unique<PgFixture>(testName);
        if (!pg->isReady()) {
            error = pg->error();
            return false;
        }
        if (!pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error))
            return false;
        // Every built-in key emptied: libpq's environment and the fixture's database apply.
        qputenv("KOR5100_CATALOGUE",
                (QStringLiteral("host='' port='' user='' password='' ") + pg->connectionString()).toUtf8());
        seams = std::make_unique<TestSeams>();
        dm = std::make_unique<TUnvFDM>();
        return true;
    }

    void stop()
    {
        console.reset();
        dm.reset();
        seams.reset();
        pg.reset();
        qunsetenv("KOR5100_CATALOGUE");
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

    void sql(const QString& statement) const
    {
        QString error;
        QVERIFY2(pg->exec(statement, &error), qPrintable(error + QStringLiteral("\n") + statement));
    }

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
