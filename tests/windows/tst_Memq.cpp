/*
 * Tests TUnvFMemq, a window that collects text lines through Dod_Info, together with the
 * PrintLines helper. Init_Show shows the window non-modally at a given size. Init_Modul sets the
 * font and starts the lines afresh. Run_Modul shows the window modally and is left from a
 * WhenModal callback. The printing test writes a PDF into a temporary directory and counts the
 * page objects in the raw file.
 */
#include "ModalDriver.h"
#include "TestSeams.h"
#include "TextPrinting.h"
#include "Unv_Memq.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

// The information window: lines, clipboard, the Stop toggle, sizing of the modal show, printing.
class TestMemq : public QObject {
    Q_OBJECT

private slots:
    void linesAndClipboard_data();
    void linesAndClipboard();
    void stopTogglesCaption();
    void runModulSizes_data();
    void runModulSizes();
    void printingPages_data();
    void printingPages();

private:
    TestSeams seams;
};

void TestMemq::linesAndClipboard_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("two") << QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Druga linia zadań")};
    QTest::newRow("empty first line kept") << QStringList{QString(), QStringLiteral("po pustej")};
    QTest::newRow("one empty line") << QStringList{QString()};
}

void TestMemq::linesAndClipboard()
{
    QFETCH(QStringList, lines);
    TUnvFMemq w;
    w.Init_Show(0, 0);
    // This line is added before Init_Modul and must be dropped by it, because ILLn later counts
    // only the data row's lines.
    w.Dod_Info(QStringLiteral("z poprzedniego użycia"));
    w.Init_Modul(QStringLiteral("Courier New"), 10);
    for (const QString& line : lines)
        w.Dod_Info(line);

    QCOMPARE(w.ILLn(), int(lines.size()));
    QCOMPARE(w.Mm1->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w.Mm1->font().pointSize(), 10);

    // The clipboard first holds other text, so the comparison proves that Btn_Schow wrote it.
    QGuiApplication::clipboard()->setText(QStringLiteral("coś innego"));
    w.Btn_Schow->click();
    // The lines are joined with newlines and no trailing one. The "none" row gives an empty
    // clipboard, and an empty first line gives a leading newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
    w.close();
}

void TestMemq::stopTogglesCaption()
{
    TUnvFMemq w;
    w.Init_Show(0, 0);
    // After Init_Show, WyjW is true, SendForm points at the window itself and HndForm is nonzero.
    QVERIFY(w.WyjW);
    QCOMPARE(w.SendForm, &w);
    QVERIFY(w.HndForm != 0);

    QStringList captions;
    QList<bool> states;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(w.SBt_Stop, Qt::LeftButton);
        captions << w.SBt_Stop->text();
        states << w.WyjW;
    }
    // Every click flips WyjW and the caption together: WyjW runs false, true, false while the
    // caption shows Start, Stop, Start.
    QCOMPARE(captions, (QStringList{QStringLiteral("Start"), QStringLiteral("Stop"), QStringLiteral("Start")}));
    QCOMPARE(states, (QList<bool>{false, true, false}));
    w.close();
}

void TestMemq::runModulSizes_data()
{
    QTest::addColumn<int>("wx");
    QTest::addColumn<int>("hx");
    QTest::addColumn<QSize>("size");
    // Run_Modul keeps the current value of each dimension given as zero or less. After
    // Init_Show(500, 300), the pair 600, 0 gives 600x300.
    QTest::newRow("0,0 keeps the previous size") << 0 << 0 << QSize(500, 300);
    QTest::newRow("width only") << 600 << 0 << QSize(600, 300);
    QTest::newRow("height only") << 0 << 350 << QSize(500, 350);
    QTest::newRow("negative keeps") << -1 << -1 << QSize(500, 300);
}

void TestMemq::runModulSizes()
{
    QFETCH(int, wx);
    QFETCH(int, hx);
    QFETCH(QSize, size);
    TUnvFMemq w;
    w.Init_Show(500, 300);
    // Init_Show makes the window stay on top, and the modal show drops that flag (checked below).
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.Dod_Info(QStringLiteral("linia"));
    // The window is hidden again, so Run_Modul starts from a closed window that keeps its size and
    // its one line.
    w.close();

    QSize seen;
    bool onTop = true;
    WhenModal<TUnvFMemq>([&](TUnvFMemq* d) {
        seen = d->size();
        onTop = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        QTest::mouseClick(d->SBt_Zamk, Qt::LeftButton);
    });
    w.Run_Modul(wx, hx);
    QCOMPARE(seen, size);
    QVERIFY(!onTop);
    QVERIFY(!w.isVisible());
    // Closing with SBt_Zamk hides the window but keeps its line.
    QCOMPARE(w.ILLn(), 1);
}

void TestMemq::printingPages_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("minPages");
    QTest::addColumn<int>("maxPages");
    // Even with no lines, PrintLines produces one page.
    QTest::newRow("no lines") << 0 << 1 << 1;
    QTest::newRow("a few lines fit one page") << 5 << 1 << 1;
    // Only a range is checked, because the number of lines per page depends on the font metrics.
    QTest::newRow("a long listing goes on to further pages") << 1000 << 8 << 40;
}

void TestMemq::printingPages()
{
    QFETCH(int, lineCount);
    QFETCH(int, minPages);
    QFETCH(int, maxPages);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines << QStringLiteral("wiersz %1").arg(i);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(8);

    QVERIFY(PrintLines(printer, font, lines));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into one character, so binary streams cannot break the count. The
    // [^s] skips "/Type /Pages", the node of the page tree, and counts only single pages.
    const qsizetype pages = QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(QString::number(pages)));
}

QTEST_MAIN(TestMemq)
#include "tst_Memq.moc"
