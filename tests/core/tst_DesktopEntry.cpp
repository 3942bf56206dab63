// The desktop launcher as written and read back: the Exec quoting and escaping, the name from the
// file name, the working folder, the executable bit, and what desktop-file-validate says of it.

#include "DesktopEntry.h"
#include "ScratchFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDesktopEntry : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;

private slots:
    void written_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("workDir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain, arguments trimmed")
            << u"Kadry.desktop"_s << u"/opt/kor/kadry"_s << u" -u admin "_s << u"/opt/kor"_s
            << u"[Desktop Entry]\nType=Application\nName=Kadry\nExec=\"/opt/kor/kadry\" -u admin\n"
               "Path=/opt/kor\nTerminal=false\n"_s;
        QTest::newRow("blanks and Polish letters, no arguments")
            << u"Kadry Płace.desktop"_s << u"/opt/kor 2/płace"_s << u"  "_s << u"/opt/kor 2"_s
            << u"[Desktop Entry]\nType=Application\nName=Kadry Płace\nExec=\"/opt/kor 2/płace\"\n"
               "Path=/opt/kor 2\nTerminal=false\n"_s;
        // Quoting escapes the reserved characters, then the string escape doubles every backslash.
        QTest::newRow("reserved characters escaped, % doubled")
            << u"Prog.desktop"_s << u"/opt/a\"b`c$d\\e"_s << u"100%"_s << u"/opt\\x"_s
            << u"[Desktop Entry]\nType=Application\nName=Prog\nExec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e\" 100%%\n"
               "Path=/opt\\\\x\nTerminal=false\n"_s;
    }
    void written()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, target);
        QFETCH(QString, arguments);
        QFETCH(QString, workDir);
        QFETCH(QString, expected);
        const QString link = scratch.filePath(fileName);
        QVERIFY(WriteDesktopEntry(link, target, arguments, workDir));
        QCOMPARE(QString::fromUtf8(ScratchFiles::read(link)), expected);
        QVERIFY(QFileInfo(link).isExecutable());

        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            return;
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {link});
        QVERIFY(validate.waitForFinished());
        const QString said = QString::fromLocal8Bit(validate.readAll());
        QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), qPrintable(said));
    }

    void replacesAnEarlierLauncher()
    {
        const QString link = scratch.filePath(u"Stary.desktop"_s);
        ScratchFiles::write(link, QByteArray(4096, 'x'));
        QVERIFY(WriteDesktopEntry(link, u"/opt/nowy"_s, {}, u"/opt"_s));
        QCOMPARE(QString::fromUtf8(ScratchFiles::read(link)),
                 u"[Desktop Entry]\nType=Application\nName=Stary\nExec=\"/opt/nowy\"\nPath=/opt\nTerminal=false\n"_s);
    }

    void unwritableFolderFails() { QVERIFY(!WriteDesktopEntry(scratch.filePath(u"no/such/X.desktop"_s), u"/x"_s, {}, u"/"_s)); }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_DesktopEntry.moc"
