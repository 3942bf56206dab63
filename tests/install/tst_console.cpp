// The installation console against a real catalogue: the option tree, what a click loads, the
// detail pages and their editors, the view toggle, the to-do listing and the console's opening.

#include "ConsoleFixture.h"
#include "BusyCursor.h"
#include "DatasetModel.h"
#include "ExpectError.h"
#include "FtpFixture.h"
#include "QueryHelpers.h"
#include "Str_LFtp.h"
#include "Sys_PPlkNotes.h"
#include "Unv_Memq.h"
#include "Unv_WaitS.h"
#include "../windows/ModalDriver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImageReader>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

// Qt Test runs initTestCase once, then init before each test function and each data row, so every
// test starts from the fixture's fresh program folder, emptied tables and a new console;
// cleanupTestCase runs once at the end.
class TestConsole : public QObject {
    Q_OBJECT

    ConsoleFixture f;

    // The tree as lines: two blanks per level, the text, the node's Id; "*" for a bold node, and
    // "(Firm/Syst)" for an option.
    QStringList dump(QTreeWidgetItem* item = nullptr) const
    {
        QStringList out;
        // With no item, dump walks every top-level item, so the whole tree comes back in display
        // order.
        if (!item) {
            for (int i = 0; i < f.console->VxT->topLevelItemCount(); ++i)
                out << dump(f.console->VxT->topLevelItem(i));
            return out;
        }
        // The level comes from the console's node data, not from the item's depth in the widget,
        // so a node put under the wrong parent still shows its own level.
        const PlkTreeNode& node = f.console->NodeOf(item);
        // For example, the root at level 0 with Id -1 gives "Instalacje :#-1", and a bold system
        // at level 2 with Id 4 gives "    Kadry#4*".
        QString line = QString(node.level * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('#')
                       + QString::number(node.rec.Id);
        if (item->font(0).bold())
            line += QLatin1Char('*');
        if (node.level == plvOption)
            line += QLatin1Char('(') + node.rec.Firm + QLatin1Char('/') + node.rec.Syst + QLatin1Char(')');
        out << line;
        for (int i = 0; i < item->childCount(); ++i)
            out << dump(item->child(i));
        return out;
    }

    void click(QTreeWidgetItem* item)
    {
        // Scrolling first makes visualItemRect valid for an item below the visible area; a rect
        // for an item that is not shown would fail the QVERIFY.
        f.console->VxT->scrollToItem(item);
        const QRect r = f.console->VxT->visualItemRect(item);
        QVERIFY(r.isValid());
        // The click goes to the viewport, which takes mouse events in an item view, so the
        // console's own click handling runs as it would for a user.
        QTest::mouseClick(f.console->VxT->viewport(), Qt::LeftButton, {}, r.center());
    }

    // A small bitmap: white background (its transparent colour), one red pixel.
    static QByteArray bitmapBytes()
    {
        // In optionIcon the white background must come out transparent, checked at pixel (0,15),
        // and the red pixel at (5,5) must stay opaque red.
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(5, 5, qRgb(255, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The BMP bytes are written straight into the memory buffer; optionIcon stores them in the
        // ikona column as hex.
        image.save(&buffer, "BMP");
        return bytes;
    }

private slots:
    void initTestCase()
    {
        // Test mode moves QStandardPaths to test locations, so nothing the console writes there
        // touches the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(QStringLiteral("tst_console"), error), qPrintable(error));
        // These windows are created once for the whole run and deleted in cleanupTestCase.
        UnvFMemq = new TUnvFMemq;
        UnvFWaitS = new TUnvFWaitS;
        StrFLFtp = new TStrFLFtp;
    }

    void cleanupTestCase()
    {
        delete StrFLFtp;
        delete UnvFWaitS;
        delete UnvFMemq;
        // The pointers are cleared after the delete, so no later code can reach a freed window
        // through them.
        StrFLFtp = nullptr;
        UnvFWaitS = nullptr;
        UnvFMemq = nullptr;
        f.stop();
        // runModul and deadCatalogueTriedOnce set KOR5100_FTP with qputenv; it is unset here so it
        // does not outlive the run.
        qunsetenv("KOR5100_FTP");
    }

    void init() { f.reset(); }

    void tree_data()
    {
        // Each row is split at '|' into an explicit id and three texts; tree() inserts the rows in
        // the order listed, so ids need not follow that order.
        QTest::addColumn<QStringList>("rows"); // id|firm|syst|opcja, inserted in this order
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty table: root only") << QStringList() << QStringList{u"Instalacje :#-1"_s};
        // Each company and system node takes the Id of its first option in firm, system, option
        // order: Alfa/Kadry/Pro has id 4, so Alfa and Kadry show #4, while Płace shows #1 and Beta
        // #3.
        QTest::newRow("companies, systems, options in order")
            << QStringList{u"3|Beta|Kadry|Std"_s, u"1|Alfa|Płace|Pro"_s, u"2|Alfa|Kadry|Std"_s, u"4|Alfa|Kadry|Pro"_s}
            << QStringList{u"Instalacje :#-1"_s,     u"  Alfa#4"_s,
                           u"    Kadry#4*"_s,        u"      Pro#4(Alfa/Kadry)"_s,
                           u"      Std#2(Alfa/Kadry)"_s, u"    Płace#1*"_s,
                           u"      Pro#1(Alfa/Płace)"_s, u"  Beta#3"_s,
                           u"    Kadry#3*"_s,        u"      Std#3(Beta/Kadry)"_s};
        // The three rows are one option, so the expected tree shows a single node; it carries 5,
        // the lowest of the ids 7, 5 and 6.
        QTest::newRow("duplicate rows: one option node with the first id")
            << QStringList{u"7|Alfa|Kadry|Std"_s, u"5|Alfa|Kadry|Std"_s, u"6|Alfa|Kadry|Std"_s}
            << QStringList{u"Instalacje :#-1"_s, u"  Alfa#5"_s, u"    Kadry#5*"_s, u"      Std#5(Alfa/Kadry)"_s};
        // "A"+"BC" and "AB"+"C" join to the same text; the expected tree gives the second row a
        // company node AB with no children, and puts Y under A/BC with that Firm and Syst.
        QTest::newRow("A+BC then AB+C: new company, earlier system keeps the option")
            << QStringList{u"1|A|BC|X"_s, u"2|AB|C|Y"_s}
            << QStringList{u"Instalacje :#-1"_s, u"  A#1"_s, u"    BC#1*"_s, u"      X#1(A/BC)"_s, u"      Y#2(A/BC)"_s, u"  AB#2"_s};
        // "-1" is also the root's Id; the expected tree shows that texts equal to "-1" still get
        // company, system and option nodes.
        QTest::newRow("texts that equal the starting values still make nodes")
            << QStringList{u"1|-1|-1|-1"_s}
            << QStringList{u"Instalacje :#-1"_s, u"  -1#1"_s, u"    -1#1*"_s, u"      -1#1(-1/-1)"_s};
    }

    void tree()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        for (const QString& row : rows) {
            const QStringList v = row.split(QLatin1Char('|'));
            f.sql(QStringLiteral("INSERT INTO env.\"STMS0000\" (id,firm,syst,opcja) VALUES (%1,%2,%3,%4)")
                      .arg(v[0], ConsoleFixture::quoted(v[1]), ConsoleFixture::quoted(v[2]), ConsoleFixture::quoted(v[3])));
        }
        // Shown, as the user sees it: the current node is scrolled to, which opens its parents.
        f.console->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.console.get()));
        f.console->Load_Tree();
        QCOMPARE(dump(), expected);

        // Collapsed but for the root, which shows the first company.
        QTreeWidget* tree = f.console->VxT;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        // The root is expanded only when there is at least one option; an empty table leaves it
        // collapsed.
        QCOMPARE(root->isExpanded(), !rows.isEmpty());
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (*it != root)
                QVERIFY2(!(*it)->isExpanded(), qPrintable((*it)->text(0)));
        }
        if (rows.isEmpty()) {
            // With no rows nothing is current or selected; otherwise the first company is the
            // current item and the only selected one.
            QCOMPARE(tree->currentItem(), nullptr);
            QVERIFY(tree->selectedItems().isEmpty());
        } else {
            QCOMPARE(tree->currentItem(), root->child(0));
            QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{root->child(0)});
        }
    }

    void clickLoadsOnlyOptions_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("loads");
        QTest::newRow("root") << QStringList() << false;
        QTest::newRow("company") << QStringList{u"Korvet"_s} << false;
        QTest::newRow("system") << QStringList{u"Korvet"_s, u"Kadry"_s} << false;
        // Only the option level loads the detail pages; root, company and system clicks must leave
        // them closed.
        QTest::newRow("option") << QStringList{u"Korvet"_s, u"Kadry"_s, u"Standard"_s} << true;
    }

    void clickLoadsOnlyOptions()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, loads);
        // A second option of the same system, loaded first, proves that a later click elsewhere
        // closes what was open.
        const int other = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Pro"),
                                      QStringLiteral(",skrnaz,skrpar,plkexe"), QStringLiteral(",'Kadry Pro','-p','kp.exe'"));
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"),
                                   QStringLiteral(",skrnaz,skrpar,plkexe"), QStringLiteral(",'Kadry','-x 1','kadry.exe'"));
        // %1 is the clicked option and %2 the other one, so the Standard option owns two file rows
        // (a.exe, b.dll) and Pro owns one.
        f.sql(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,siz) VALUES (%1,'<prg>','a.exe',1),"
                             "(%1,'<prg>','b.dll',2),(%2,'<prg>','c.txt',3)")
                  .arg(id)
                  .arg(other));
        TSysFPPlk& c = *f.console;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        c.Load_Tree();
        c.VxT->expandAll();

        // Another option loaded first: a click elsewhere must drop it.
        click(f.item({u"Korvet"_s, u"Kadry"_s, u"Pro"_s}));
        QVERIFY(c.QSys_.isOpen());
        click(f.item(path));

        // For a non-option click the system box and install panel stay hidden and the info label
        // is shown; for an option it is the reverse.
        QCOMPARE(!c.GBx_System->isHidden(), loads);
        QCOMPARE(!c.Pn_Inst->isHidden(), loads);
        QCOMPARE(!c.L_Info->isHidden(), !loads);
        // The label keeps the same text in both cases; only its visibility changes.
        QCOMPARE(c.L_Info->text(), QStringLiteral("Wybierz program i  opcję..."));
        QCOMPARE(c.QSys_.isOpen(), loads);
        QCOMPARE(c.QPlks_.isOpen(), loads);
        // Two rows prove the grid holds only the clicked option's files, not the earlier option's
        // c.txt.
        QCOMPARE(c.DSQPlks_->rowCount(), loads ? 2 : 0);
        if (loads) {
            QCOMPARE(FieldInt(c.QSys_, QStringLiteral("id")), id);
            QCOMPARE(c.ShCutNaz, QStringLiteral("Kadry"));
            QCOMPARE(c.ShCutPar, QStringLiteral("-x 1"));
            QCOMPARE(c.ShCutExe, QStringLiteral("kadry.exe"));
            QCOMPARE(c.L_Syst->text(), QStringLiteral("Kadry"));
            // The panels join firm, system and option with '-', then the symbols addOption stores
            // as 'F', 'S' and 'O', giving "F-S-O".
            QCOMPARE(c.SBrPlkPanels.at(0)->text(), QStringLiteral("Korvet-Kadry-Standard"));
            QCOMPARE(c.SBrPlkPanels.at(1)->text(), QStringLiteral("F-S-O"));
        }
    }

    void keyboardMoveDoesNotLoad()
    {
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        TSysFPPlk& c = *f.console;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        c.Load_Tree();
        c.VxT->expandAll();
        c.VxT->setFocus();
        // After Load_Tree the first company is current; two Down presses move to Kadry, then to
        // Standard, yet only a click may load an option.
        QTest::keyClick(c.VxT, Qt::Key_Down);
        QTest::keyClick(c.VxT, Qt::Key_Down);
        QCOMPARE(c.VxT->currentItem(), f.item({u"Korvet"_s, u"Kadry"_s, u"Standard"_s}));
        QVERIFY(!c.QSys_.isOpen());
        QVERIFY(c.GBx_System->isHidden());
    }

    void fileGrid()
    {
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        // The rows go in with lpk 20 then 10, so the grid's lpk order must put a.exe first.
        f.sql(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz) VALUES "
                             "(%1,20,'UPD','<prg>','b.dll','2024-03-05 14:07:09',1234567,'C:\\src',true,'2024-03-06'),"
                             "(%1,10,'UPD','<prg>\\BIN','a.exe','2024-03-05',0,'',false,NULL)")
                  .arg(id));
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        const DatasetModel& m = *f.console->DSQPlks_;

        QStringList titles;
        for (int c = 0; c < m.columnCount(); ++c)
            titles << m.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{u"lpk"_s, u"Oper"_s, u"Kat_Progr"_s, u"Plik"_s, u"Data_Pliku"_s, u"Wielk"_s, u"Kat_Źródł"_s, u"Wczytano"_s, u"bl"_s}));
        QCOMPARE(m.rowCount(), 2);
        auto text = [&](int row, int col) { return m.data(m.index(row, col)).toString(); };
        QCOMPARE(text(0, 3), QStringLiteral("a.exe")); // lpk order
        QCOMPARE(text(0, 2), QStringLiteral("<prg>\\BIN"));
        // A date with no time part shows as a date only; one with a time shows in full, to the
        // second.
        QCOMPARE(text(0, 4), QStringLiteral("2024-03-05"));
        QCOMPARE(text(1, 4), QStringLiteral("2024-03-05 14:07:09"));
        // The size shows with space-grouped thousands; trimmed because the cell text may carry
        // padding.
        QCOMPARE(text(1, 5).trimmed(), QStringLiteral("1 234 567"));
        QCOMPARE(text(0, 5).trimmed(), QStringLiteral("0"));
        QVERIFY(m.data(m.index(0, 3), Qt::FontRole).value<QFont>().bold());
        // Column 8 is a check box driven by bl: true for b.dll, false for a.exe.
        QCOMPARE(m.data(m.index(1, 8), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m.data(m.index(0, 8), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!(m.flags(m.index(0, 3)) & Qt::ItemIsEditable));

        // One line per row, and every title and value whole: the grid scrolls sideways instead.
        const QTableView& grid = *f.console->XDBG_PLK;
        QVERIFY(!grid.wordWrap());
        QVERIFY(grid.rowHeight(0) < 2 * grid.fontMetrics().height());
        for (int c = 0; c < m.columnCount(); ++c) {
            // Each column must be at least as wide as the wider of its title and its longest
            // value, measured with the grid's own font.
            int widest = grid.fontMetrics().horizontalAdvance(titles.at(c));
            for (int r = 0; r < m.rowCount(); ++r)
                widest = std::max(widest, grid.fontMetrics().horizontalAdvance(text(r, c)));
            QVERIFY2(grid.columnWidth(c) >= widest, qPrintable(titles.at(c)));
        }
    }

    void optionIcon_data()
    {
        QTest::addColumn<QByteArray>("ikona");
        QTest::addColumn<bool>("written");
        QTest::newRow("picture written as Kor5100.ico") << bitmapBytes() << true;
        QTest::newRow("no picture: earlier icon stays") << QByteArray() << false;
        QTest::newRow("bytes that are no picture: earlier icon stays, logged once")
            << QByteArray("to nie jest obraz") << false;
    }

    void optionIcon()
    {
        QFETCH(QByteArray, ikona);
        QFETCH(bool, written);
        // "earlier" is written first so the test can tell a replaced icon from one the load left
        // alone.
        const QString ico = ProgDir + QStringLiteral("Kor5100.ico");
        QFile old(ico);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        // The picture goes into the bytea column as a '\x' hex literal of its bytes.
        f.sql(QStringLiteral("UPDATE env.\"STMS0000\" SET ikona='\\x%1' WHERE id=%2").arg(QString::fromLatin1(ikona.toHex())).arg(id));

        const QRegularExpression undecodable(QStringLiteral("^Obrazu opcji .* nie można odczytać"));
        // Only bytes that are not a picture should log the warning, and exactly once during the
        // first load.
        if (!ikona.isEmpty() && !written)
            QTest::ignoreMessage(QtWarningMsg, undecodable);
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        // From here any further matching warning fails the test, so the second load must not log
        // again.
        QTest::failOnWarning(undecodable);
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));

        // A bad picture only logs; no message is shown to the user.
        QVERIFY(f.seams->prompter.shown.isEmpty());
        if (!written) {
            QFile kept(ico);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("earlier"));
            return;
        }
        QImageReader reader(ico, "ico");
        const QImage icon = reader.read();
        QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(icon.size(), QSize(16, 16));
        // Pixel (0,15), the bottom-left corner, was white in the bitmap and must be fully
        // transparent in the icon.
        QCOMPARE(qAlpha(icon.pixel(0, 15)), 0);           // the transparent colour
        QCOMPARE(icon.pixel(5, 5), qRgba(255, 0, 0, 255)); // the picture itself
    }

    void notesKeepTheirFormats()
    {
        const QString rtf = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}{\\colortbl ;\\red255\\green0\\blue0;}"
            "\\pard\\f0\\fs17 Opis programu {\\b p\\'b3acowego}\\par Druga {\\cf1 linia}\\par}");
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Płace"), QStringLiteral("Standard"),
                                   QStringLiteral(",opis,todo"),
                                   QLatin1Char(',') + ConsoleFixture::quoted(rtf) + QStringLiteral(",'<p>Zrobi\u0107 <b>to</b></p>'"));
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Płace"), QStringLiteral("Standard"));
        TSysFPPlk& c = *f.console;

        // A character's format is the one of the fragment that ends at its position + 1.
        auto formatAt = [](QTextEdit* editor, int position) {
            QTextCursor cursor(editor->document());
            cursor.setPosition(position + 1);
            return cursor.charFormat();
        };
        QCOMPARE(c.TSh_Opis->editor->toPlainText(), QStringLiteral("Opis programu płacowego\nDruga linia"));
        // "Opis programu " is 14 characters, so position 14 is the 'p' of the bold word; position
        // 0 stays normal weight.
        QCOMPARE(formatAt(c.TSh_Opis->editor, 14).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(c.TSh_Opis->editor, 0).fontWeight(), int(QFont::Normal));
        // RTF's \fs17 counts half points, so the font must be 8.5 pt.
        QCOMPARE(formatAt(c.TSh_Opis->editor, 0).fontPointSize(), 8.5);
        // "Opis programu płacowego" is 23 characters, then the line break and "Druga ", so
        // position 30 starts "linia", which \cf1 makes red.
        QCOMPARE(formatAt(c.TSh_Opis->editor, 30).foreground().color(), QColor(Qt::red));
        QCOMPARE(c.TSh_todo->editor->toPlainText(), QStringLiteral("Zrobić to"));
        // In "Zrobić to" position 7 is the 't' of the HTML <b> word.
        QVERIFY(formatAt(c.TSh_todo->editor, 7).fontWeight() >= QFont::Bold);
        QVERIFY(!c.TSh_Opis->isModified());

        // Edited notes, RTF and HTML alike, are stored as RTF with their formats.
        for (TNotePage* page : {c.TSh_Opis, c.TSh_todo}) {
            page->editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(page->editor, QStringLiteral(" dopisane"));
            page->navigator->postButton->click();
        }
        // Both notes, the HTML one included, must now be stored as RTF that keeps the original
        // bold run.
        const QString opis = f.pg->scalar(QStringLiteral("SELECT opis FROM env.\"STMS0000\" WHERE id=%1").arg(id));
        const QString todo = f.pg->scalar(QStringLiteral("SELECT todo FROM env.\"STMS0000\" WHERE id=%1").arg(id));
        QVERIFY2(opis.startsWith(QLatin1String("{\\rtf1")), qPrintable(opis));
        QVERIFY2(todo.startsWith(QLatin1String("{\\rtf1")), qPrintable(todo));
        QVERIFY2(opis.contains(QLatin1String("\\b p\\'b3acowego")), qPrintable(opis));
        QVERIFY2(todo.contains(QLatin1String("\\b to")), qPrintable(todo));

        // Reloading reads the stored RTF back, so the appended words and the earlier formats must
        // all survive the round trip.
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Płace"), QStringLiteral("Standard"));
        QCOMPARE(c.TSh_Opis->editor->toPlainText(), QStringLiteral("Opis programu płacowego\nDruga linia dopisane"));
        QCOMPARE(formatAt(c.TSh_Opis->editor, 14).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(c.TSh_Opis->editor, 30).foreground().color(), QColor(Qt::red));
        QCOMPARE(c.TSh_todo->editor->toPlainText(), QStringLiteral("Zrobić to dopisane"));
    }

    // The ToDo navigator puts the caret at the start after its buttons, also when a failed post
    // leaves the note as typed (a post that works reads the note again, which starts there anyway).
    void todoCaretAtStart()
    {
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"),
                                   QStringLiteral(",todo"), QStringLiteral(",'stare'"));
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        QTextEdit* todo = f.console->TSh_todo->editor;
        todo->moveCursor(QTextCursor::End);
        QTest::keyClicks(todo, QStringLiteral(" i nowe"));
        // Deleting the row under the loaded option makes the coming post fail.
        f.sql(QStringLiteral("DELETE FROM env.\"STMS0000\" WHERE id=%1").arg(id));
        f.console->TSh_todo->navigator->postButton->click();
        QVERIFY(!f.seams->prompter.texts().isEmpty()); // the failed post was told
        // The failed post leaves the typed text in place, and the caret still goes to the start.
        QCOMPARE(todo->toPlainText(), QStringLiteral("stare i nowe"));
        QCOMPARE(todo->textCursor().position(), 0);
    }

    void editorsPostAndCancel()
    {
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"),
                                   QStringLiteral(",skrnaz,todo"), QStringLiteral(",'Kadry','stare'"));
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        TSysFPPlk& c = *f.console;

        c.B_skrot->setText(QStringLiteral("Kadry 2"));
        c.Chx_Aktual->setChecked(true);
        c.Navig->postButton->click();
        QCOMPARE(f.pg->scalar(QStringLiteral("SELECT skrnaz||'/'||akt FROM env.\"STMS0000\" WHERE id=%1").arg(id)),
                 QStringLiteral("Kadry 2/true"));
        QCOMPARE(f.pg->scalar(QStringLiteral("SELECT todo FROM env.\"STMS0000\" WHERE id=%1").arg(id)), QStringLiteral("stare"));

        c.TSh_todo->editor->selectAll();
        QTest::keyClicks(c.TSh_todo->editor, QStringLiteral("nowe zadanie"));
        c.TSh_todo->navigator->postButton->click();
        const QString stored = f.pg->scalar(QStringLiteral("SELECT todo FROM env.\"STMS0000\" WHERE id=%1").arg(id));
        QVERIFY2(stored.startsWith(QLatin1String("{\\rtf1")), qPrintable(stored));
        QVERIFY(stored.contains(QLatin1String("nowe zadanie")));
        QCOMPARE(c.TSh_todo->editor->textCursor().position(), 0);

        c.B_Param->setText(QStringLiteral("-zmiana"));
        QTest::keyClicks(c.TSh_Opis->editor, QStringLiteral("porzucony opis"));
        // Cancelling on the Opis page also drops the unsaved parameter text, and neither edit
        // reaches the database.
        c.TSh_Opis->navigator->cancelButton->click();
        QCOMPARE(c.B_Param->text(), QString());
        QCOMPARE(c.TSh_Opis->editor->toPlainText(), QString());
        QCOMPARE(f.pg->scalar(QStringLiteral("SELECT coalesce(skrpar,'')||coalesce(opis,'') FROM env.\"STMS0000\" WHERE id=%1").arg(id)),
                 QString());
    }

    void viewToggleAndShow()
    {
        TSysFPPlk& c = *f.console;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(c.Y_Ntbk->tabText(c.Y_Ntbk->currentIndex()), QStringLiteral("Pliki"));
        QVERIFY(!c.Pn_Top->isVisible());
        QVERIFY(!c.Y_Ntbk->tabBar()->isVisible());

        // The properties action shows the top panel and the tab bar, which a fresh console keeps
        // hidden.
        c.WWyWaciwoci1->trigger();
        QVERIFY(c.Pn_Top->isVisible());
        QVERIFY(c.Y_Ntbk->tabBar()->isVisible());
        c.Y_Ntbk->setCurrentIndex(2);
        c.Akcept = true;
        c.ShCutNaz = QStringLiteral("x");
        c.ShCutExe = QStringLiteral("k.exe");

        // Showing the window again resets the view: panels hidden, the " Opis " tab chosen, Akcept
        // cleared, ShCutNaz emptied, while ShCutExe keeps its value.
        c.hide();
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QVERIFY(!c.Pn_Top->isVisible());
        QVERIFY(!c.Y_Ntbk->tabBar()->isVisible());
        QCOMPARE(c.Y_Ntbk->tabText(c.Y_Ntbk->currentIndex()), QStringLiteral(" Opis "));
        QVERIFY(!c.Akcept);
        QCOMPARE(c.ShCutNaz, QString());
        QCOMPARE(c.ShCutExe, QStringLiteral("k.exe"));
        QVERIFY(c.L_Dat->text().startsWith(QLatin1String("dat.: ")));
    }

    void todoListing()
    {
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"), QStringLiteral(",todo"),
                    QStringLiteral(",'pierwsze\r\n\r\ndrugie\r\n'"));
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Pro"), QStringLiteral(",todo"),
                    QStringLiteral(",''"));
        // The SQL '' leaves a single quote in the stored RTF escape.
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Płace"), QStringLiteral("Std"), QStringLiteral(",todo"),
                    QStringLiteral(",'{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 sprawd\\''9f\\par}'"));
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Płace"), QStringLiteral("Pro"), QStringLiteral(",todo"),
                    QStringLiteral(",'<!DOCTYPE HTML><html><body><p>z <b>HTML</b></p></body></html>'"));
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));

        QStringList lines;
        // WhenModal is set up before the click because the listing window runs modally and blocks
        // L_TodoClick until it is closed.
        WhenModal<TUnvFMemq>([&lines](TUnvFMemq* w) {
            lines = w->Mm1->toPlainText().split(QLatin1Char('\n'));
            w->close();
        });
        f.console->L_TodoClick();

        const QString rule = QString(32, QLatin1Char('='));
        const QString dots = QString(32, QLatin1Char('.'));
        QCOMPARE(lines, (QStringList{u"  "_s, rule, u" Korvet.Kadry.Standard"_s, dots, u" \u0004 pierwsze"_s, u" \u0004 drugie"_s,
                                     u"  "_s, rule, u" Korvet.Płace.Std"_s, dots, u" \u0004 sprawdź"_s,
                                     u"  "_s, rule, u" Korvet.Płace.Pro"_s, dots, u" \u0004 z HTML"_s, u"  "_s, u"  "_s}));
        // Making the listing closes the option loaded before it and clears the system label.
        QVERIFY(!f.console->QSys_.isOpen());
        QCOMPARE(f.console->L_Syst->text(), QString());
    }

    void runModul_data()
    {
        QTest::addColumn<bool>("ftpUp");
        QTest::newRow("DLL server answers: the console opens") << true;
        QTest::newRow("DLL server unreachable: the error leaves before the console shows") << false;
    }

    void runModul()
    {
        QFETCH(bool, ftpUp);
        FtpFixture ftp;
        if (ftpUp) {
            QVERIFY2(ftp.start(), qPrintable(ftp.error()));
            QVERIFY(ftp.addFolder(QStringLiteral("Korvet5100/SYSTEM32")));
            qputenv("KOR5100_FTP", ftp.url().toUtf8());
        } else {
            // A closed local port makes the DLL server check fail fast, without waiting for a
            // time-out.
            qputenv("KOR5100_FTP", QStringLiteral("ftp://u:p@127.0.0.1:%1/").arg(ClosedPort()).toUtf8());
        }
        f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));

        QString caption;
        QStringList tree;
        bool shown = false;
        if (ftpUp) {
            // The console runs modally inside Run_Modul, so its caption and tree are read while it
            // is shown; the wait window must already be hidden by then.
            WhenModal<TSysFPPlk>([&](TSysFPPlk* w) {
                shown = true;
                caption = w->windowTitle();
                tree = dump();
                QVERIFY(!UnvFWaitS->isVisible());
                QTest::keyClick(w, Qt::Key_Escape); // opening again would cost the password and the DLL test
                QVERIFY(w->isVisible());
                w->close();
            });
        }
        QList<bool> busy;
        SetBusyHook([&busy](bool b) { busy << b; });
        // The guard removes the busy hook even when a check fails and the test returns early.
        const auto unhook = qScopeGuard([] { SetBusyHook({}); });
        // Thrown runs the call and returns the exception it threw, if any, so an error that leaves
        // before the console shows is caught here.
        const auto error = Thrown<std::exception>([&] { f.console->Run_Modul(); });
        QCOMPARE(bool(error), !ftpUp);
        QCOMPARE(shown, ftpUp);
        QVERIFY(!UnvFWaitS->isVisible());
        // One hour-glass over the whole check (ping, DLL folder, connect), one for reading the tree.
        QCOMPARE(busy, ftpUp ? (QList<bool>{true, false, true, false}) : (QList<bool>{true, false}));
        QVERIFY(!f.console->L_Stat->isVisibleTo(f.console.get()));
        if (ftpUp) {
            QCOMPARE(caption, QStringLiteral("INSTALATOR  PROGRAMÓW  UPG 11.2 - 32bit"));
            QCOMPARE(tree, (QStringList{u"Instalacje :#-1"_s, u"  Korvet#1"_s, u"    Kadry#1*"_s, u"      Standard#1(Korvet/Kadry)"_s}));
            QVERIFY(!f.console->QEnv_.isOpen()); // closed with the window
        }
    }

    // A catalogue that takes the connection and never answers: the opening connects once (ping,
    // connecting and reading the tree would each wait a time-out), shows the error once and the
    // console still opens.
    void deadCatalogueTriedOnce()
    {
        FtpFixture ftp;
        QVERIFY2(ftp.start(), qPrintable(ftp.error()));
        QVERIFY(ftp.addFolder(QStringLiteral("Korvet5100/SYSTEM32")));
        qputenv("KOR5100_FTP", ftp.url().toUtf8());
        SilentServer dead;
        QVERIFY(dead.port() > 0);
        // The catalogue connection is pointed at a server that accepts but never answers; the
        // guard restores the real parameters afterwards.
        PgConnection& catalogue = f.dm->ZConN;
        const PgConnection::Parameters settings = catalogue.parameters();
        const auto restore = qScopeGuard([&] { catalogue.setParameters(settings); });
        catalogue.close();
        // connect_timeout 2 with a 4000 ms limit below means only one connection wait fits; a
        // second attempt would take at least 4 seconds.
        catalogue.setParameters({{u"host"_s, u"127.0.0.1"_s}, {u"port"_s, QString::number(dead.port())},
                                 {u"dbname"_s, u"kor5100"_s}, {u"connect_timeout"_s, u"2"_s}});

        bool shown = false;
        WhenModal<TSysFPPlk>([&](TSysFPPlk* w) {
            shown = true;
            w->close();
        });
        QElapsedTimer t;
        t.start();
        f.console->Run_Modul();
        const qint64 waited = t.elapsed();
        QVERIFY(shown);
        QVERIFY2(waited < 4000, qPrintable(QString::number(waited)));
        // Two prompter texts are expected, the first naming the exception class, and the tree must
        // come out empty below the root.
        QCOMPARE(f.seams->prompter.texts().size(), 2);
        QCOMPARE(f.seams->prompter.texts().at(0), u"Exception class name = EPgError"_s);
        QVERIFY(!f.console->Intern);
        QCOMPARE(f.console->VxT->topLevelItem(0)->childCount(), 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot of TestConsole.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
