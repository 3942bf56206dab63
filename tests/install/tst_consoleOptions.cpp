// Options declared in the option dialog and deleted from the console's tree, and the option's
// picture loaded from and saved to icon files, against a real catalogue.

#include "ConsoleFixture.h"
#include "OptionIcon.h"
#include "PPl_Opcja.h"
#include "ScratchFiles.h"
#include "Sys_PPlkNotes.h"
#include "../windows/ModalDriver.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QScopeGuard>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Every test works on the fixture's catalogue. The option dialog PplFOpcja is created once, for
// all tests, in initTestCase.
class TestConsoleOptions : public QObject {
    Q_OBJECT

    ConsoleFixture f;

    // Each option row's fields, in the order firm, firm symbol, system, system symbol, option,
    // option symbol, wyr, bl, are joined by '/', and rows by ',' in id order. A null wyr shows as
    // '-' and an empty one as nothing, as in "O'Neil/O'N/KADRY/KSG/STANDARD/STD//false".
    QString options() const
    {
        return f.pg->scalar(u"SELECT string_agg(firm||'/'||firsmb||'/'||syst||'/'||syssmb||'/'||opcja||'/'||opcsmb||'/'||"
                            "coalesce(wyr,'-')||'/'||bl, ',' ORDER BY id) FROM env.\"STMS0000\""_s);
    }

    // An opaque icon: a colour per pixel, so any change of a pixel shows.
    static QImage pattern()
    {
        // x*8, y*8 and (x+y)*4 stay within 0..248, and the pair (x*8, y*8) differs for every
        // pixel, so no two pixels share a colour. qRgb makes each pixel fully opaque.
        QImage image(32, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                image.setPixel(x, y, qRgb(x * 8, y * 8, (x + y) * 4));
        return image;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(u"tst_console_options"_s, error), qPrintable(error));
        // The dialog lives for the whole run and is deleted in cleanupTestCase.
        PplFOpcja = new TPplFOpcja;
    }

    void cleanupTestCase()
    {
        delete PplFOpcja;
        PplFOpcja = nullptr;
        f.stop();
    }

    void init() { f.reset(); }

    void declare_data()
    {
        // The first entry goes to the firm combo; the others follow, in order, into the edits
        // listed at 250.
        QTest::addColumn<QStringList>("typed"); // firm, firsmb, syst, syssmb, wyr, opcja, opcsmb
        QTest::addColumn<QString>("message");    // empty: declared
        QTest::addColumn<QString>("row");        // the new row
        // A firm of a single blank counts as missing.
        QTest::newRow("blank firm") << QStringList{u" "_s, u"F"_s, u"S"_s, u"SS"_s, u""_s, u"O"_s, u"OO"_s}
                                    << u"Brak danych Firmy !"_s << QString();
        QTest::newRow("blank system symbol") << QStringList{u"Firma"_s, u"F"_s, u"S"_s, u""_s, u""_s, u"O"_s, u"OO"_s}
                                             << u"Brak danych Systemu !"_s << QString();
        QTest::newRow("blank option") << QStringList{u"Firma"_s, u"F"_s, u"S"_s, u"SS"_s, u""_s, u""_s, u"OO"_s}
                                      << u"Brak danych Opcji"_s << QString();
        // This names the same firm, system and option as the seeded row ABC/KADRY/STANDARD, in
        // other case, so it counts as a duplicate.
        QTest::newRow("abc / ABC") << QStringList{u"abc"_s, u"X"_s, u"KADRY"_s, u"Y"_s, u""_s, u"STANDARD"_s, u"Z"_s}
                                   << u"Opcja jest już zadeklarowana !"_s << QString();
        // The same case-blind match must hold for Polish letters against ŁÓDŹ/ŻÓŁW/STANDARD.
        QTest::newRow("łódź / ŁÓDŹ") << QStringList{u"łódź"_s, u"X"_s, u"ŻÓŁW"_s, u"Y"_s, u""_s, u"STANDARD"_s, u"Z"_s}
                                     << u"Opcja jest już zadeklarowana !"_s << QString();
        // The names differ, but the symbols ABC, KSG and STD match the first seeded row, which is
        // enough to count as a duplicate.
        QTest::newRow("same symbols") << QStringList{u"Inna"_s, u"ABC"_s, u"INNY"_s, u"KSG"_s, u""_s, u"INNA"_s, u"STD"_s}
                                      << u"Opcja jest już zadeklarowana !"_s << QString();
        // 21 characters, one over the 20 the firm may hold.
        QTest::newRow("too wide") << QStringList{QString(21, u'x'), u"X"_s, u"S"_s, u"Y"_s, u""_s, u"O"_s, u"Z"_s}
                                  << u"Firma : najwyżej 20 znaków !"_s << QString();
        // The apostrophe is stored as typed, and the blank wyr is stored empty, not null.
        QTest::newRow("apostrophe, blank mark")
            << QStringList{u"O'Neil"_s, u"O'N"_s, u"KADRY"_s, u"KSG"_s, u""_s, u"STANDARD"_s, u"STD"_s} << QString()
            << u"O'Neil/O'N/KADRY/KSG/STANDARD/STD//false"_s;
    }

    void declare()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QString, row);
        // Two seeded options make the firm combo hold two entries, as checked at 248.
        f.sql(u"INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,wyr) VALUES "
              "('ABC','ABC','KADRY','KSG','STANDARD','STD','K1'),('ŁÓDŹ','L','ŻÓŁW','Z','STANDARD','STD2','Z1')"_s);
        const QString before = options();
        bool closed = false;
        // This handler drives the dialog that Run_Modul opens at 256.
        WhenModal<TPplFOpcja>([&](TPplFOpcja* d) {
            // The guard rejects the dialog on every exit, including one where a failed QCOMPARE
            // returns early, so Run_Modul can return.
            const auto close = qScopeGuard([d] { d->reject(); });
            // The dialog opens with the option STANDARD/STD already filled in and the firm empty.
            QCOMPARE(d->Ed_Opcja->text(), u"STANDARD"_s);
            QCOMPARE(d->Ed_SmbOpc->text(), u"STD"_s);
            QCOMPARE(d->CBx_Firma->currentText(), QString());
            QCOMPARE(d->CBx_Firma->count(), 2);
            d->CBx_Firma->setEditText(typed.at(0));
            QList<QLineEdit*> edits{d->Ed_SmbFir, d->CBx_Syst->lineEdit(), d->Ed_SmbSys, d->Ed_Wyr, d->Ed_Opcja, d->Ed_SmbOpc};
            for (int i = 0; i < edits.size(); ++i)
                edits.at(i)->setText(typed.at(i + 1));
            QTest::mouseClick(d->SBt_Zast, Qt::LeftButton);
            // A refused declaration leaves the dialog open, so closed tells success from refusal.
            closed = !d->isVisible();
        });
        PplFOpcja->Run_Modul();
        if (message.isEmpty()) {
            QVERIFY(closed);
            QCOMPARE(f.seams->prompter.texts(), QStringList());
            // A declaration adds exactly one row, at the end in id order.
            QCOMPARE(options(), before + u","_s + row);
        } else {
            QVERIFY(!closed);
            // A refusal shows exactly its message and writes nothing.
            QCOMPARE(f.seams->prompter.texts(), QStringList{message});
            QCOMPARE(options(), before);
        }
    }

    void picksFillSymbols()
    {
        f.sql(u"INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,wyr) VALUES "
              "('Korvet','KOR','Kadry','KSG','STANDARD','STD','K1')"_s);
        WhenModal<TPplFOpcja>([&](TPplFOpcja* d) {
            const auto close = qScopeGuard([d] { d->reject(); });
            d->CBx_Firma->setCurrentIndex(0);
            // The select handlers are called directly after each pick; they fill the symbols and
            // wyr from the seeded row.
            d->CBx_FirmaSelect();
            d->CBx_Syst->setCurrentIndex(0);
            d->CBx_SystSelect();
            QCOMPARE(d->Ed_SmbFir->text(), u"KOR"_s);
            QCOMPARE(d->Ed_SmbSys->text(), u"KSG"_s);
            QCOMPARE(d->Ed_Wyr->text(), u"K1"_s);
            // Typed letters become capitals.
            d->Ed_Opcja->clear();
            QTest::keyClicks(d->Ed_Opcja, u"pro"_s);
            QCOMPARE(d->Ed_Opcja->text(), u"PRO"_s);
        });
        PplFOpcja->Run_Modul();
        // The guard rejects the dialog, so picking alone adds no row.
        QCOMPARE(f.pg->scalar(u"SELECT count(*) FROM env.\"STMS0000\""_s), u"1"_s);
    }

    void newOptionRebuildsTheTree()
    {
        // The tree is loaded first, so the node that appears after declaring shows a rebuild.
        f.console->Load_Tree();
        WhenModal<TPplFOpcja>([&](TPplFOpcja* d) {
            d->CBx_Firma->setEditText(u"Nowa"_s);
            d->Ed_SmbFir->setText(u"N"_s);
            d->CBx_Syst->setEditText(u"SYS"_s);
            d->Ed_SmbSys->setText(u"S"_s);
            QTest::mouseClick(d->SBt_Zast, Qt::LeftButton);
        });
        // This opens the dialog driven above. It is accepted with the default option STANDARD,
        // hence the node path firm/system/STANDARD.
        f.console->Nowaopcja1Click();
        QVERIFY(f.item({u"Nowa"_s, u"SYS"_s, u"STANDARD"_s}));
    }

    void deleteOption()
    {
        // Two options under company A and Kadry; only Std has a file.
        const int withFiles = f.addOption(u"A"_s, u"Kadry"_s, u"Std"_s);
        f.addOption(u"A"_s, u"Kadry"_s, u"Pro"_s);
        f.sql(u"INSERT INTO env.\"PLKS0000\" (stms_id,naz) VALUES (%1,'a.exe')"_s.arg(withFiles));
        f.loadOption(u"A"_s, u"Kadry"_s, u"Pro"_s);

        f.console->AktNode = f.item({u"A"_s, u"Kadry"_s, u"Std"_s});
        // The confirmation is answered yes, and the deletion is still refused because the option
        // has a file.
        f.seams->prompter.answers << true;
        f.console->UsunTabl1Click();
        QCOMPARE(f.seams->prompter.texts(),
                 (QStringList{u"Usunąć opcję: Std programu: Kadry ?"_s, u"Należy wcześniej usunąc pliki programu !"_s}));

        // A company node: no option to delete, nothing asked.
        f.seams->prompter.clear();
        f.console->AktNode = f.item({u"A"_s});
        f.console->UsunTabl1Click();
        QCOMPARE(f.seams->prompter.texts(), QStringList());

        f.console->AktNode = f.item({u"A"_s, u"Kadry"_s, u"Pro"_s});
        f.seams->prompter.answers << true;
        f.console->UsunTabl1Click();
        // Only the option with a file remains.
        QCOMPARE(f.pg->scalar(u"SELECT string_agg(id::text, ',') FROM env.\"STMS0000\""_s), QString::number(withFiles));
        QVERIFY(!f.item({u"A"_s, u"Kadry"_s, u"Pro"_s}));
        QVERIFY(!f.console->QSys_.isOpen()); // the loaded option is gone: no file can be added to it
    }

    void iconLoadPostCancelSave()
    {
        const int option = f.addOption(u"A"_s, u"Kadry"_s, u"Std"_s);
        const QString ico = f.at(u"in.ico"_s);
        QVERIFY(pattern().save(ico, "ICO"));
        f.loadOption(u"A"_s, u"Kadry"_s, u"Std"_s);

        // Loaded: shown at once, written only when posted.
        f.seams->prompter.answers << ico;
        // The queued answer serves as the chosen file name.
        f.console->PibierzICO1Click();
        QCOMPARE(f.console->B_Ikona->pixmap().size(), QSize(32, 32));
        // The picture is not in the database yet.
        QCOMPARE(f.pg->scalar(u"SELECT coalesce(length(ikona),0) FROM env.\"STMS0000\""_s), u"0"_s);
        f.console->Navig->cancelButton->click();
        QVERIFY(f.console->B_Ikona->pixmap().isNull());
        f.seams->prompter.answers << ico;
        f.console->PibierzICO1Click();
        f.console->Navig->postButton->click();
        // ikona is read as hex so the bytes survive the text result, then decoded as BMP.
        const QImage stored = QImage::fromData(
            QByteArray::fromHex(f.pg->scalar(u"SELECT encode(ikona,'hex') FROM env.\"STMS0000\" WHERE id=%1"_s.arg(option)).toLatin1()),
            "BMP");
        QCOMPARE(stored.size(), QSize(32, 32));
        // Compared in RGB32 so that only colour, not alpha, counts.
        QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), pattern().convertToFormat(QImage::Format_RGB32));

        // Saved: the same size and pixels, the transparent colour (bottom-left) made transparent.
        const QString out = f.at(u"out"_s);
        // Given without an extension; the saved file is read back with ".ico" appended.
        f.seams->prompter.answers << out;
        f.console->ZapiszICO1Click();
        const QImage saved(out + u".ico"_s, "ICO");
        QCOMPARE(saved.size(), QSize(32, 32));
        const QImage expected = pattern();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = saved.pixel(x, y);
                // Bottom-left is (0,31). Since every colour is unique, only that pixel must come
                // back with alpha 0; all others must match exactly.
                if (want == expected.pixel(0, 31))
                    QCOMPARE(qAlpha(got), 0);
                else
                    QCOMPARE(got, want);
            }
    }

    void badIconChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The explicit length keeps the embedded zero bytes, which the C string would otherwise
        // end at.
        QTest::newRow("corrupt") << QByteArray("\0\0\1\0\1\0garbage", 14);
    }

    void badIconChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        f.addOption(u"A"_s, u"Kadry"_s, u"Std"_s);
        const QString ico = f.at(u"bad.ico"_s);
        ScratchFiles::write(ico, bytes);
        f.loadOption(u"A"_s, u"Kadry"_s, u"Std"_s);
        f.seams->prompter.answers << ico;
        f.console->PibierzICO1Click();
        QCOMPARE(f.seams->prompter.texts().size(), 2);
        // The last text shown begins with the path of the refused file.
        QVERIFY(f.seams->prompter.texts().last().startsWith(ico));
        f.console->Navig->postButton->click();
        // A post after a failed load stores no picture.
        QCOMPARE(f.pg->scalar(u"SELECT coalesce(length(ikona),0) FROM env.\"STMS0000\""_s), u"0"_s);
    }
};

QTEST_MAIN(TestConsoleOptions)
#include "tst_consoleOptions.moc"
