// Launchers start exactly the program, arguments and working folder they were given: the entry
// passes the desktop file validator, its Exec line splits back into the target and the arguments,
// and a desktop's launcher (gio) starts a recording script with exactly those.

#include "CommandTail.h"
#include "DesktopEntry.h"
#include "DesktopEntryReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace DesktopEntryReader;

namespace {

QString run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        *exitCode = -1;
        return program + QLatin1String(": ") + p.errorString();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

}

class TestDesktopEntry : public QObject {
    Q_OBJECT

private slots:
    void commandTail_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("blanks and tabs separate") << QStringLiteral(" -u  admin\t-x ") << QStringList{QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-x")};
        QTest::newRow("backslashes of a path stay") << "/P:C:\\Kor\\new \\\\serwer\\dzial"
                                                    << QStringList{QStringLiteral("/P:C:\\Kor\\new"), QStringLiteral("\\\\serwer\\dzial")};
        QTest::newRow("quotes group") << QStringLiteral("\"C:\\Moje Dokumenty\\a b.txt\" x\"y z\"") << QStringList{QStringLiteral("C:\\Moje Dokumenty\\a b.txt"), QStringLiteral("xy z")};
        QTest::newRow("quotes inside arguments") << QStringLiteral("\\\"a\\\" \"say \"\"hi\"\"\"") << QStringList{QStringLiteral("\"a\""), QStringLiteral("say \"hi\"")};
        QTest::newRow("backslashes before a quote") << QStringLiteral("\"D:\\x y\\\\\" a\\\\\\\"b") << QStringList{QStringLiteral("D:\\x y\\"), QStringLiteral("a\\\"b")};
        QTest::newRow("empty argument") << QStringLiteral("a \"\" b") << QStringList{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")};
        QTest::newRow("nothing") << "   " << QStringList{};
    }

    void commandTail()
    {
        QFETCH(QString, tail);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandTail(tail), arguments);
    }

    void launcher_data()
    {
        QTest::addColumn<QString>("folder"); // the working folder, below the test's temporary folder
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("plain") << QStringLiteral("kor") << QStringLiteral("kadry") << QStringLiteral("Kadry") << QStringLiteral("-u admin") << QStringList{QStringLiteral("-u"), QStringLiteral("admin")};
        QTest::newRow("blanks") << "Program Files/Kor 5100" << "kadry płace" << "  Kadry i Płace  "
                                << QStringLiteral("\"C:\\Moje Dokumenty\\a b.txt\" /x") << QStringList{QStringLiteral("C:\\Moje Dokumenty\\a b.txt"), QStringLiteral("/x")};
        QTest::newRow("backslash escapes of a Windows path") << "kor" << "prog" << "Kor" << "/P:C:\\Kor\\new /t:\\temp"
                                                             << QStringList{QStringLiteral("/P:C:\\Kor\\new"), QStringLiteral("/t:\\temp")};
        QTest::newRow("quotes and apostrophes") << "it's" << "a\"b" << "it's \"ours\"" << "it's \"say \"\"hi\"\"\" \\\"x\\\""
                                               << QStringList{QStringLiteral("it's"), QStringLiteral("say \"hi\""), QStringLiteral("\"x\"")};
        QTest::newRow("shell characters") << "$HOME;rm" << "x`id`" << "$PATH; `id` & (a|b)"
                                          << "$HOME ; a|b &c <d >e ~f *g ?h #i (j) `k`"
                                          << QStringList{QStringLiteral("$HOME"), QStringLiteral(";"), QStringLiteral("a|b"), QStringLiteral("&c"), QStringLiteral("<d"), QStringLiteral(">e"), QStringLiteral("~f"), QStringLiteral("*g"), QStringLiteral("?h"), QStringLiteral("#i"), QStringLiteral("(j)"), QStringLiteral("`k`")};
        QTest::newRow("percent signs") << QStringLiteral("100%") << QStringLiteral("p%d") << QStringLiteral("100% %f") << QStringLiteral("%f %%u 50%") << QStringList{QStringLiteral("%f"), QStringLiteral("%%u"), QStringLiteral("50%")};
        QTest::newRow("percent sign in the folder only") << QStringLiteral("100%/bin") << QStringLiteral("prog") << QStringLiteral("Kor") << QStringLiteral("%U") << QStringList{QStringLiteral("%U")};
        QTest::newRow("backslashes at the ends") << "a\\b\\" << "tail\\" << "back\\slash\\"
                                                 << "C:\\Kor\\ \"D:\\x y\\\\\" \\\\serwer\\dzial"
                                                 << QStringList{QStringLiteral("C:\\Kor\\"), QStringLiteral("D:\\x y\\"), QStringLiteral("\\\\serwer\\dzial")};
        QTest::newRow("line breaks and tabs") << "dwa\nwiersze" << "prog" << "Kadry\nPłace\tx"
                                              << "\"linia\npierwsza\" druga\nlinia \"a\tb\""
                                              << QStringList{QStringLiteral("linia\npierwsza"), QStringLiteral("druga\nlinia"), QStringLiteral("a\tb")};
        QTest::newRow("Polish letters") << "Księgowość" << "płace" << "Zażółć gęślą jaźń"
                                        << QStringLiteral("-firma \"Spółka Łódź\"") << QStringList{QStringLiteral("-firma"), QStringLiteral("Spółka Łódź")};
        QTest::newRow("empty argument, no others") << QStringLiteral("kor") << QStringLiteral("prog") << QStringLiteral("Kor") << QStringLiteral("\"\"") << QStringList{QStringLiteral("")};
        QTest::newRow("no arguments") << "kor" << "prog" << "Kor" << "  " << QStringList{};
    }

    void launcher()
    {
        QFETCH(QString, folder);
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, tail);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandTail(tail), arguments);

        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString workDir = temp.filePath(folder);
        const QString target = workDir + QLatin1Char('/') + program;
        const QString record = temp.filePath(QStringLiteral("record"));
        QVERIFY(QDir().mkpath(workDir));
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("Desktop"))));
        QFile script(target);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$@\" > \"$0.part\" && mv \"$0.part\" \"" + record.toUtf8()
                     + "\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

        const QString link = temp.filePath(QStringLiteral("Desktop/") + name + QStringLiteral(".desktop"));
        QVERIFY(WriteDesktopEntry(link, target, tail, workDir));
        QFile file(link);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());

        int exitCode = 0;
        const QString validation = run(QStringLiteral("desktop-file-validate"), {link}, &exitCode);
        QVERIFY2(exitCode == 0 && !validation.contains(QLatin1String("error")), qPrintable(validation + entry));

        QCOMPARE(value(entry, QStringLiteral("Name")), name);
        QCOMPARE(value(entry, QStringLiteral("Path")), workDir);
        // A program whose path holds "%" is started through env (GLib looks programs up unexpanded).
        const QStringList started = target.contains(QLatin1Char('%')) ? QStringList{QStringLiteral("/usr/bin/env"), target} : QStringList{target};
        QCOMPARE(execWords(value(entry, QStringLiteral("Exec"))), started + arguments);

        const QString launch = run(QStringLiteral("gio"), {QStringLiteral("launch"), link}, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(launch + entry));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QStringList got = QString::fromUtf8(recorded.readAll()).split(QChar(0));
        QCOMPARE(got.takeLast(), QString()); // after the last terminator
        QCOMPARE(got.takeFirst(), QDir(workDir).canonicalPath());
        QCOMPARE(got, arguments);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_DesktopEntry.moc"
