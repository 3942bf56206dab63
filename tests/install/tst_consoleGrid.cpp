// The grid's model over the console's file list: read-only as the console shows it, and editable
// row by row (as the unlocked grid uses it): a change stays pending until the row is left or
// posted, a cancel restores it, a refused post keeps the edit and shows the database's error.

#include "CatalogueOps.h"
#include "CatalogueToString.h"
#include "ConsoleFixture.h"
#include "DatasetModel.h"
#include "QueryHelpers.h"

#include <QStandardPaths>

// Each test starts from the state init builds: three files of one option, a dataset opened over
// them, and an editable model with three columns over that dataset.
class TestConsoleGrid : public QObject {
    Q_OBJECT

    ConsoleFixture f;
    // Id returned by addOption in init; it fills the stms_id of the three file rows and selects
    // them in the open query.
    int option = 0;
    std::unique_ptr<Dataset> files;
    // The model is built over files.get(), so it must be reset before the dataset it points into,
    // as init and cleanupTestCase do.
    std::unique_ptr<DatasetModel> model;

    // Reads the field straight from the table rather than through the model, so pending edits do
    // not show. Rows come in lpk order, nulls as '-', for example "c.exe,a.dll,b.txt". field is
    // pasted into the SQL, so an expression works too, as at 141.
    QString column(const QString& field) const
    {
        return f.pg->scalar(QStringLiteral("SELECT string_agg(coalesce(%1::text,'-'), ',' ORDER BY lpk) FROM env.\"PLKS0000\"")
                                .arg(field));
    }

    // What the model shows in column col, in the model's own row order, joined by commas so it can
    // be compared with column().
    QString shownColumn(int col) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, col)).toString();
        return out.join(QLatin1Char(','));
    }

    QModelIndex at(int row, int col) const { return model->index(row, col); }

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations, so the run does not touch the user's
        // real settings.
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(QStringLiteral("tst_console_grid"), error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // The model goes first because it refers to the dataset.
        model.reset();
        files.reset();
        f.stop();
    }

    void init()
    {
        model.reset();
        files.reset();
        f.reset();
        option = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        // The lpk order c.exe, a.dll, b.txt is not alphabetical, so the reordering by name in
        // indexedRowsFollowTheirOrder shows. Only b.txt starts with bl true.
        f.sql(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,lpk,naz,siz,bl) VALUES "
                             "(%1,1,'c.exe',10,false),(%1,2,'a.dll',20,false),(%1,3,'b.txt',30,true)")
                  .arg(option));
        files = std::make_unique<Dataset>(&f.dm->ZConN, QStringLiteral("QPlks_"));
        QCOMPARE(OpenSql(*files, OptionFilesSql(option)), 3);
        // The bl column is handled as a check box: rowPostedWhenLeft writes it through
        // Qt::CheckStateRole, and readOnlyRefusesChanges checks its ItemIsUserCheckable flag.
        model = std::make_unique<DatasetModel>(
            files.get(), QList<DatasetModel::Column>{{QStringLiteral("naz"), QStringLiteral("Plik")},
                                                     {QStringLiteral("siz"), QStringLiteral("Wielk")},
                                                     {QStringLiteral("bl"), QStringLiteral("bl"), {}, false, true}});
        model->setEditable(true);
    }

    void readOnlyRefusesChanges()
    {
        // Read-only: no cell offers editing or checking, a write is refused, and the dataset never
        // leaves Browse.
        model->setEditable(false);
        QVERIFY(!(model->flags(at(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!(model->flags(at(0, 2)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model->setData(at(0, 0), QStringLiteral("x.exe")));
        QCOMPARE(files->state(), DataSetState::Browse);
        QCOMPARE(shownColumn(0), QStringLiteral("c.exe,a.dll,b.txt"));
    }

    void rowPostedWhenLeft()
    {
        QVERIFY(model->setData(at(0, 0), QStringLiteral("x.exe")));
        QVERIFY(model->setData(at(0, 2), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(shownColumn(0), QStringLiteral("x.exe,a.dll,b.txt"));
        // Both changes to row 0 are still pending, so the table still holds the old name.
        QCOMPARE(column(QStringLiteral("naz")), QStringLiteral("c.exe,a.dll,b.txt")); // pending

        // Writing to row 1 leaves row 0, which posts it: its name and bl are now stored. The size
        // change on row 1 is still pending, so siz reads 10,20,30.
        QVERIFY(model->setData(at(1, 1), 25));
        QCOMPARE(column(QStringLiteral("naz")), QStringLiteral("x.exe,a.dll,b.txt"));
        QCOMPARE(column(QStringLiteral("bl")), QStringLiteral("true,false,true"));
        QCOMPARE(column(QStringLiteral("siz")), QStringLiteral("10,20,30"));
        QCOMPARE(model->currentRow(), 1);

        // An explicit post stores the change to the current row and returns the dataset to Browse.
        QVERIFY(model->post());
        QCOMPARE(column(QStringLiteral("siz")), QStringLiteral("10,25,30"));
        QCOMPARE(files->state(), DataSetState::Browse);
    }

    void cancelRestores()
    {
        QVERIFY(model->setData(at(2, 0), QStringLiteral("zmiana.txt")));
        model->cancel();
        QCOMPARE(shownColumn(0), QStringLiteral("c.exe,a.dll,b.txt"));
        QCOMPARE(files->state(), DataSetState::Browse);
        QCOMPARE(column(QStringLiteral("naz")), QStringLiteral("c.exe,a.dll,b.txt"));
    }

    void refusedPostKeepsEdit()
    {
        // 256 characters is one more than the column holds, so the database refuses the post.
        const QString tooLong(256, QLatin1Char('n')); // naz holds 255 characters
        QVERIFY(model->setData(at(0, 0), tooLong));
        // Moving to row 2 first needs row 0 posted; the refusal keeps the current row and returns
        // false.
        QVERIFY(!model->setCurrentRow(2));

        // The refusal shows two texts: the exception class, then its message.
        const QStringList shown = f.seams->prompter.texts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), QStringLiteral("Exception class name = EPgError"));
        QVERIFY(shown.at(1).startsWith(QLatin1String("Exception message = ")));
        QCOMPARE(files->state(), DataSetState::Edit);
        QCOMPARE(model->currentRow(), 0);
        // While the refused edit is pending, an edit to another row is also refused.
        QVERIFY(!model->setData(at(1, 0), QStringLiteral("y.dll")));

        // Cancelling drops the refused edit, so row 1 can be edited and posted.
        model->cancel();
        QVERIFY(model->setData(at(1, 0), QStringLiteral("y.dll")));
        QVERIFY(model->post());
        QCOMPARE(column(QStringLiteral("naz")), QStringLiteral("c.exe,y.dll,b.txt"));
    }

    void indexedRowsFollowTheirOrder()
    {
        files->setIndexFieldNames(QStringLiteral("naz"));
        // The model is reloaded so its rows follow the dataset's new name order.
        model->reload();
        QCOMPARE(shownColumn(0), QStringLiteral("a.dll,b.txt,c.exe"));

        // The edited row moves when posted; later edits still reach the row shown.
        QVERIFY(model->setData(at(0, 0), QStringLiteral("z.dll")));
        QVERIFY(model->post());
        QCOMPARE(shownColumn(0), QStringLiteral("b.txt,c.exe,z.dll"));
        // Row 1 is now c.exe and row 2 is z.dll. Writing to row 2 leaves row 1, which posts size
        // 11.
        QVERIFY(model->setData(at(1, 1), 11));
        QVERIFY(model->setData(at(2, 1), 21));
        QVERIFY(model->post());
        // In lpk order, lpk 2, once a.dll, is now z.dll with size 21, and b.txt keeps its 30.
        QCOMPARE(column(QStringLiteral("naz") + QStringLiteral("||':'||siz")), QStringLiteral("c.exe:11,z.dll:21,b.txt:30"));
    }
};

QTEST_MAIN(TestConsoleGrid)
#include "tst_consoleGrid.moc"
