// Single files between the disk and a real catalogue: the upload that replaces an option's rows
// in one transaction (also when its program is killed half-way), the fetch that keeps the old file
// under a numbered name, the support files of the definitions set and the lookups by pattern.

#include "CatalogueTest.h"
#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DatedFiles.h"
#include "DhExch.h"
#include "FileDates.h"
#include "FileRowUpload.h"
#include "FileTransfer.h"
#include "StagedFile.h"
#include "SupportFiles.h"
#include "TextRoutines.h"
#include "Unv_DM.h"
#include "Unv_UpgV.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// Set before main, as in the other test, so the dates written and compared below are in a zone off
// UTC.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");

// A fixed seed gives the same bytes on every run. The loop fills the array four bytes at a time
// from generated 32-bit values.
QByteArray randomBytes(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 v = gen.generate();
        memcpy(b.data() + i, &v, 4);
    }
    return b;
}

// Reads a file's date as text. The tests show that a midnight time comes back as the date alone,
// for example 2024-06-01.
QString localDate(const QString& path) { return FileDateText(path); }

// Lower-case hex, the same form as PostgreSQL's md5(), so the two can be compared as text.
QString md5(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()); }

// The child: uploads a file of the option and is killed by the test in the middle of the body.
int uploadChild(const char* file, int option)
{
    // The child is a separate process, so it opens its own connection from the same setting as the
    // tests.
    PgConnection pg(PgConnection::parseConnectionString(qEnvironmentVariable("KOR5100_CATALOGUE")));
    UploadedFileRow row;
    row.stmsId = option;
    row.oper = QStringLiteral("UPD");
    row.naz = QStringLiteral("a.dll");
    row.kattar = PrgToken;
    row.data = QDateTime::currentDateTime();
    int slices = 0;
    // Uploads in 64 KiB slices. When the third slice's callback comes, the child reports "sending"
    // and sleeps, so the parent can kill it partway through a 4 MiB body.
    UploadFileRow(pg, row, QString::fromLocal8Bit(file), false, [&](qint64, qint64) {
        if (++slices == 3) {
            std::printf("sending\n");
            // Flushed at once, because stdout is a pipe to the parent, which waits for this line.
            std::fflush(stdout);
            QThread::sleep(60);
        }
    }, 64 * 1024);
    // Reached only if the child is not killed.
    return 0;
}

}

// Each test starts from truncated catalogue tables with two options, KRV-INS-K51 (option) and
// SRC-DFS-STD (definitions), and a fresh temporary ProgDir holding a Kor5100.src that names the
// first.
class TestTransfers : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<Dataset> lookups;
    // transfer and support share dm->ZConFa and the lookups dataset, so cleanupTestCase releases
    // them before lookups.
    std::unique_ptr<FileTransfer> transfer;
    std::unique_ptr<SupportFiles> support;
    std::unique_ptr<QTemporaryDir> scratch;
    int option = 0;
    // The id of the definitions set's option, from which support files and parameter files are
    // fetched.
    int definitions = 0;
    // The path of Kor5100.src in ProgDir, passed to every transfer call.
    QString parameters;

    // Inserts an option with the given symbols and returns its id; akt and versd are left to the
    // table's defaults.
    int addOption(const QString& f, const QString& s, const QString& o)
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) "
                                         "VALUES ('F',%1,'System',%2,'O',%3) RETURNING id")
                              .arg(Quoted(f), Quoted(s), Quoted(o)))
            .toInt();
    }

    // extra, when given, holds SQL values for crtdat and crtinf, and those columns are then added
    // to the list. The arg calls fill %1 (the extra columns), %2 (stms), %3 and %4, %5 (size),
    // then %6 and %7 in that order.
    int addFile(int stms, const QString& naz, const QString& data, const QByteArray& body, const QString& extra = {})
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,body%1) "
                                         "VALUES (%2,'<prg>',%3,%4,%5,decode('%6','hex')%7) RETURNING id")
                              .arg(extra.isEmpty() ? QString() : QStringLiteral(",crtdat,crtinf"))
                              .arg(stms)
                              .arg(Quoted(naz), Quoted(data))
                              .arg(body.size())
                              .arg(QString::fromLatin1(body.toHex()), extra.isEmpty() ? QString() : QLatin1Char(',') + extra))
            .toInt();
    }

    // Every file row with its body's digest, and every option's versd: what "nothing changed" compares.
    QString catalogueState() const
    {
        // Ordered by id so that equal states give equal text. coalesce makes an empty file table
        // give an empty string rather than null.
        return pg->scalar(QStringLiteral("select coalesce(string_agg(id||':'||naz||':'||coalesce(md5(body),'-'),',' order by id),'') "
                                         "from env.\"PLKS0000\""))
               + QLatin1Char('|')
               + pg->scalar(QStringLiteral("select string_agg(id||':'||coalesce(versd,'-'),',' order by id) from env.\"STMS0000\""));
    }

    QStringList leftovers() const
    {
        // Staged files in ProgDir, hidden ones included. An empty list means no half-written file
        // was left.
        return QDir(ProgDir).entryList({StagedFile::LeftoverPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(start(QStringLiteral("tst_transfers"), error), qPrintable(error));
        // A dataset on dm->ZConFa with the prefix QZbf_, shared by the transfer and support
        // objects.
        lookups = std::make_unique<Dataset>(&dm->ZConFa, QStringLiteral("QZbf_"));
        transfer = std::make_unique<FileTransfer>(dm->ZConFa, *lookups);
        // Pump is replaced by a no-op for the tests.
        transfer->Pump = [] {};
        support = std::make_unique<SupportFiles>(dm->ZConFa, *lookups);
    }

    void cleanupTestCase()
    {
        support.reset();
        transfer.reset();
        lookups.reset();
        stop();
    }

    void init()
    {
        // Closed before every test, so each one starts without an open catalogue connection;
        // several tests check that it is closed again at the end.
        dm->ZConFa.close();
        sql(QStringLiteral("TRUNCATE env.\"STMS0000\", env.\"PLKS0000\" RESTART IDENTITY"));
        // The ids start again at 1, so option is 1 and definitions is 2 in every test.
        option = addOption(QStringLiteral("KRV"), QStringLiteral("INS"), QStringLiteral("K51"));
        definitions = addOption(QStringLiteral("SRC"), QStringLiteral("DFS"), QStringLiteral("STD"));
        scratch = std::make_unique<QTemporaryDir>();
        ProgDir = scratch->path() + QLatin1Char('/');
        ProgExe = ProgDir + QStringLiteral("Kor5100");
        ProgFileName = QStringLiteral("Kor5100");
        parameters = ProgDir + QStringLiteral("Kor5100.src");
        ScratchFiles::write(parameters, "KRV;INS;K51\r\n");
        seams->prompter.clear();
    }

    // ---- upload

    void uploadReplacesTheRowsOfItsName()
    {
        // The first row carries crtdat and crtinf, which the new row must keep.
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2020-01-01 10:00:00"), "old1",
                QStringLiteral("'2023-05-06 07:08:09','pilne'"));
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2020-01-02 10:00:00"), "old2");
        // Dated 2030, later than anything uploaded here, so it decides the option's versd.
        addFile(option, QStringLiteral("b.dll"), QStringLiteral("2030-04-05 06:07:08"), "b");
        const QString file = ProgDir + QStringLiteral("a.dll");
        ScratchFiles::writeDated(file, "new bytes", QStringLiteral("2024-03-05 14:07:09"));
        QString symbols;
        QVERIFY(transfer->WyslijPlik(file, parameters, true, symbols));
        // The option's symbols, joined with '-'.
        QCOMPARE(symbols, QStringLiteral("KRV-INS-K51"));
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz='a.dll'")), QStringLiteral("1"));
        // katsrc is the scratch folder without its trailing slash, siz is 9 for "new bytes", and
        // data is the file's date. crtdat and crtinf are those of the replaced row.
        QCOMPARE(pg->scalar(QStringLiteral("select concat_ws('|',stms_id,oper,kattar,katsrc,siz,data,crtdat,crtinf,encode(body,'escape'))"
                                           " from env.\"PLKS0000\" where naz='a.dll'")),
                 QStringLiteral("%1|UPD|<prg>|%2|9|2024-03-05 14:07:09|2023-05-06 07:08:09|pilne|new bytes")
                     .arg(option)
                     .arg(scratch->path()));
        const QDateTime dz = ParseDateTimeText(
            pg->scalar(QStringLiteral("select to_char(dz,'YYYY-MM-DD HH24:MI:SS') from env.\"PLKS0000\" where naz='a.dll'")));
        // dz is the time of the upload, so it must fall within a minute of now.
        QVERIFY(qAbs(dz.secsTo(QDateTime::currentDateTime())) < 60);
        // versd is the newest date of the option's files: here another file's.
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=%1").arg(option)),
                 QStringLiteral("2030-04-05 06:07:08"));
        QCOMPARE(seams->prompter.texts(), QStringList());
        QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Koniec przerzutu... "));
        // The size 9 is right-aligned in a field of 11 characters.
        QCOMPARE(seams->prompter.progress.at(1).first, QStringLiteral("Przerzut pliku (          9 Bjt)... "));
        QCOMPARE(seams->prompter.progressDone, 1);
    }

    void uploadKeepsEveryByte_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("0 B") << qint64(0);
        QTest::newRow("1 B") << qint64(1);
        // 50 MiB plus 3 bytes, so the body does not end on a slice boundary.
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 + 3;
    }

    void uploadKeepsEveryByte()
    {
        QFETCH(qint64, size);
        const QByteArray bytes = randomBytes(size);
        const QString file = ProgDir + QStringLiteral("big.bin");
        ScratchFiles::write(file, bytes);
        QString symbols;
        QVERIFY(transfer->WyslijPlik(file, parameters, false, symbols));
        // The stored body must hash the same as the file and have the file's length as siz.
        QCOMPARE(pg->scalar(QStringLiteral("select md5(body)||' '||siz from env.\"PLKS0000\" where naz='big.bin'")),
                 md5(bytes) + QLatin1Char(' ') + QString::number(size));
    }

    void refusedUploadChangesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("parameterFile");
        QTest::addColumn<QString>("narrowColumn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such file") << QStringLiteral("brak.dll") << QByteArray("KRV;INS;K51") << QString()
                                      << QStringLiteral("Plik %1brak.dll:\nbrak takiego pliku");
        QTest::newRow("no option") << QStringLiteral("a.dll") << QByteArray("KRV;INS;XXX") << QString()
                                   << QStringLiteral("Brak w Kor5100 opcji KRV-INS-XXX (plik %1Kor5100.src) !");
        QTest::newRow("binary parameter file") << QStringLiteral("a.dll") << QByteArray("KRV\0;INS;K51", 12) << QString()
                                               << QStringLiteral("Brak w Kor5100 opcji KRV");
        QTest::newRow("empty parameter file") << QStringLiteral("a.dll") << QByteArray() << QString()
                                              << QStringLiteral("Brak w Kor5100 opcji --");
        // naz is narrowed to 3 characters, so "a.dll" no longer fits and the upload must be
        // refused with this message.
        QTest::newRow("name wider than naz") << QStringLiteral("a.dll") << QByteArray("KRV;INS;K51") << QStringLiteral("naz")
                                             << QStringLiteral("Tekst \"a.dll\" jest dłuższy niż 3 znaków, które mieści kolumna naz katalogu.");
        // The folder name that no longer fits is the scratch path, filled in for %2.
        QTest::newRow("folder wider than katsrc") << QStringLiteral("a.dll") << QByteArray("KRV;INS;K51") << QStringLiteral("katsrc")
                                                  << QStringLiteral("Tekst \"%2\" jest dłuższy niż 3 znaków");
    }

    void refusedUploadChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, parameterFile);
        QFETCH(QString, narrowColumn);
        QFETCH(QString, message);
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2020-01-01 10:00:00"), "old");
        ScratchFiles::writeDated(ProgDir + QStringLiteral("a.dll"), "new", QStringLiteral("2024-03-05 14:07:09"));
        ScratchFiles::write(parameters, parameterFile);
        if (!narrowColumn.isEmpty())
            sql(QStringLiteral("ALTER TABLE env.\"PLKS0000\" ALTER COLUMN %1 TYPE varchar(3) USING left(%1,3)").arg(narrowColumn));
        const QString before = catalogueState();
        QString symbols;
        const bool sent = transfer->WyslijPlik(ProgDir + file, parameters, true, symbols);
        if (!narrowColumn.isEmpty())
            sql(QStringLiteral("ALTER TABLE env.\"PLKS0000\" ALTER COLUMN %1 TYPE varchar(1024)").arg(narrowColumn));
        QVERIFY(!sent);
        QCOMPARE(catalogueState(), before);
        // Exactly one message, which must start with the row's message after the placeholders are
        // filled.
        QCOMPARE(seams->prompter.texts().size(), 1);
        message.replace(QStringLiteral("%1"), ProgDir).replace(QStringLiteral("%2"), scratch->path());
        QVERIFY2(seams->prompter.texts().first().startsWith(message),
                 qPrintable(seams->prompter.texts().first()));
        QCOMPARE(seams->prompter.progressDone, 1);
    }

    void missingParameterFileIsTold()
    {
        // With no parameter file, neither the upload nor the fetch can find its option.
        QVERIFY(QFile::remove(parameters));
        QString symbols;
        QVERIFY(!transfer->WyslijPlik(ProgDir + QStringLiteral("a.dll"), parameters, true, symbols));
        QVERIFY(!transfer->PobierzPlik(ProgDir + QStringLiteral("a.dll"), parameters, true, true, symbols));
        // Each call reports the missing file once, with the same text.
        QCOMPARE(seams->prompter.texts(), QStringList(2, QStringLiteral("Brak pliku ") + parameters + QStringLiteral(" !")));
        QCOMPARE(seams->prompter.progressDone, 1); // the fetch had shown its first step
    }

    // The uploading program killed in the middle of the body: the old row and body stay, and a
    // reader meanwhile sees them.
    void killedUploadLeavesTheOldRow()
    {
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2020-01-01 10:00:00"), "old");
        const QString file = ProgDir + QStringLiteral("a.dll");
        // 4 MiB is many 64 KiB slices, so the child is still sending when it reports the third.
        ScratchFiles::write(file, randomBytes(4 * 1024 * 1024));
        const QString before = catalogueState();
        QProcess child;
        // The same test executable, which main sends to uploadChild on this argument.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--upload-child"), file, QString::number(option)});
        // Blocks until the child has sent three slices and printed its line.
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readAll(), QByteArray("sending\n"));
        // While the upload is still open, a reader sees the old row and body unchanged.
        QCOMPARE(catalogueState(), before);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // Polls until the server holds no session named Kor5100 that is idle in a transaction,
        // meaning the killed upload's transaction is gone.
        QTRY_COMPARE(pg->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() "
                                               "and application_name='Kor5100' and state like 'idle in%'")),
                     QStringLiteral("0"));
        // Once that transaction has ended, the old row and body are still the ones in place.
        QCOMPARE(catalogueState(), before);
    }

    // ---- fetch

    void fetchWarnsAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("warning");
        const QString catalogue = QStringLiteral("2024-03-05 14:07:09");
        QTest::newRow("local newer") << QStringLiteral("2024-03-06 00:00:00")
                                     << QStringLiteral("UWAGA ! Pobierasz STARSZĄ wersję programu,\r\naktualna to : (2024-03-06)\r\n");
        QTest::newRow("same date") << catalogue
                                   << QStringLiteral("UWAGA ! Data Programu jest IDENTYCZNA\r\n(2024-03-05 14:07:09) jak pliku pobieranego.\r\n");
        // One second older than the catalogue is enough to need no warning.
        QTest::newRow("local older") << QStringLiteral("2024-03-05 14:07:08") << QString();
        // No local file: no warning, and no numbered copy afterwards.
        QTest::newRow("no local file") << QString() << QString();
    }

    void fetchWarnsAndKeepsTheOldFile()
    {
        QFETCH(QString, local);
        QFETCH(QString, warning);
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), "catalogue");
        const QString target = ProgDir + QStringLiteral("a.dll");
        if (!local.isEmpty())
            ScratchFiles::writeDated(target, "local", local);
        // One Yes, for the date question.
        seams->prompter.answers << true;
        QString symbols;
        QVERIFY(transfer->PobierzPlik(target, parameters, true, true, symbols));
        QCOMPARE(seams->prompter.texts(), QStringList{warning + QStringLiteral("Data pliku Programu do pobrania :2024-03-05 14:07:09\r\n Kontynuować..?")});
        QCOMPARE(ScratchFiles::read(target), QByteArray("catalogue"));
        QCOMPARE(localDate(target), QStringLiteral("2024-03-05 14:07:09"));
        // read gives empty bytes for a missing a.001; the next line tells that apart from an
        // existing empty copy.
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("a.001")), local.isEmpty() ? QByteArray() : QByteArray("local"));
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("a.001")), !local.isEmpty());
        QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Koniec pobrania... "));
        // "catalogue" is 9 bytes, shown in a field of 11 characters.
        QCOMPARE(seams->prompter.progress.at(1).first, QStringLiteral("Pobranie pliku (          9 Bjt )... "));
        QCOMPARE(seams->prompter.progressDone, 1);
        QVERIFY(leftovers().isEmpty());
    }

    void fetchRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QStringList>("messages");
        const QString question = QStringLiteral("UWAGA ! Pobierasz STARSZĄ wersję programu,\r\naktualna to : (2024-06-01)\r\n"
                                                "Data pliku Programu do pobrania :2024-03-05 14:07:09\r\n Kontynuować..?");
        QTest::newRow("declined") << QStringLiteral("a.dll") << false << QStringLiteral("Anulowano pobranie... ") << QStringList{question};
        QTest::newRow("not in the catalogue") << QStringLiteral("b.dll") << false << QStringLiteral("Brak pliku na FTP... ")
                                              << QStringList();
        // zero.dll has an empty body. The question is answered Yes, and then the size check
        // refuses it.
        QTest::newRow("empty body") << QStringLiteral("zero.dll") << true << QStringLiteral("Pobranie pliku (          0 Bjt )... ")
                                    << QStringList{question, QStringLiteral("Problem przy pobraniu pliku (wielkość jest 0) !")};
    }

    void fetchRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, answer);
        QFETCH(QString, lastStep);
        QFETCH(QStringList, messages);
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), "catalogue");
        // Both rows exist in every row of the data, so only the chosen name decides which case is
        // hit.
        addFile(option, QStringLiteral("zero.dll"), QStringLiteral("2024-03-05 14:07:09"), QByteArray());
        const QString target = ProgDir + name;
        // The local file is dated after the catalogue, so the question for a.dll carries the
        // warning about an older version.
        ScratchFiles::writeDated(target, "local", QStringLiteral("2024-06-01 00:00:00"));
        if (!messages.isEmpty())
            seams->prompter.answers << answer;
        QString symbols;
        QVERIFY(!transfer->PobierzPlik(target, parameters, true, true, symbols));
        QCOMPARE(seams->prompter.texts(), messages);
        QCOMPARE(seams->prompter.progress.last().first, lastStep);
        QCOMPARE(seams->prompter.progressDone, 1);
        QCOMPARE(ScratchFiles::read(target), QByteArray("local"));
        QCOMPARE(localDate(target), QStringLiteral("2024-06-01"));
        // Only the file and Kor5100.src remain: no numbered copy and no staged file.
        QCOMPARE(QDir(ProgDir).entryList(QDir::Files | QDir::Hidden).size(), 2); // the file and the parameter file
    }

    void numberedCopiesFollowEachOther()
    {
        addFile(option, QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), "catalogue");
        const QString target = ProgDir + QStringLiteral("a.dll");
        ScratchFiles::write(ProgDir + QStringLiteral("a.001"), "first");
        ScratchFiles::write(ProgDir + QStringLiteral("a.002"), "second");
        // .001 and .002 are taken, so the local file must go to .003.
        ScratchFiles::writeDated(target, "third", QStringLiteral("2020-01-01 00:00:00"));
        QString symbols;
        // With both flags false nothing is asked: no answer is queued, and the later check sees
        // only the one error message.
        QVERIFY(transfer->PobierzPlik(target, parameters, false, false, symbols));
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("a.003")), QByteArray("third"));
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("a.002")), QByteArray("second"));
        QCOMPARE(ScratchFiles::read(target), QByteArray("catalogue"));
        // Every number taken: told, and the file stays as it was.
        for (int n = 4; n <= 999; ++n)
            ScratchFiles::write(ProgDir + QStringLiteral("a.") + ZeroPad(n, 3), {});
        ScratchFiles::writeDated(target, "local", QStringLiteral("2020-01-01 00:00:00"));
        // With all numbers taken the fetch is refused, and the local file keeps its bytes.
        QVERIFY(!transfer->PobierzPlik(target, parameters, false, false, symbols));
        QCOMPARE(ScratchFiles::read(target), QByteArray("local"));
        QCOMPARE(seams->prompter.texts().size(), 1);
        QVERIFY2(seams->prompter.texts().first().contains(QStringLiteral(".001 do .999")), qPrintable(seams->prompter.texts().first()));
        QVERIFY(leftovers().isEmpty());
    }

    void deleteTakesTheRowsOfTheName()
    {
        // Names holding "../" and a backslash are used as plain catalogue names: only rows of
        // exactly that name are deleted, so "x" stays.
        addFile(option, QStringLiteral("../x"), QStringLiteral("2024-03-05 14:07:09"), "1");
        addFile(option, QStringLiteral("x"), QStringLiteral("2024-03-05 14:07:09"), "2");
        addFile(option, QStringLiteral("a\\b"), QStringLiteral("2024-03-05 14:07:09"), "3");
        QString symbols;
        QVERIFY(transfer->UsunPlik(QStringLiteral("../x"), parameters, true, symbols));
        QVERIFY(transfer->UsunPlik(QStringLiteral("a\\b"), parameters, true, symbols));
        QCOMPARE(symbols, QStringLiteral("KRV-INS-K51"));
        QCOMPARE(pg->scalar(QStringLiteral("select string_agg(naz,',') from env.\"PLKS0000\"")), QStringLiteral("x"));
        ScratchFiles::write(parameters, "KRV;INS;XXX");
        // An option that has no row: the delete is refused and the last row stays.
        QVERIFY(!transfer->UsunPlik(QStringLiteral("x"), parameters, true, symbols));
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\"")), QStringLiteral("1"));
        // Each of the three deletes showed its progress once.
        QCOMPARE(seams->prompter.progressDone, 3);
    }

    // ---- support files and lookups

    void supportFileFromTheDefinitionsSet_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("fetched");
        // With no local file and an old reference date the file is fetched. With the 2016-10-15
        // reference, which is after the catalogue's 2016-10-14 10:00:30, it is not.
        QTest::newRow("missing, 1990") << QString() << QStringLiteral("1990-01-01") << true;
        QTest::newRow("missing, 2016-10-15") << QString() << QStringLiteral("2016-10-15") << false;
        QTest::newRow("older") << QStringLiteral("2016-10-13 10:00:00") << QStringLiteral("2016-10-15") << true;
        // A local file only seconds older than the catalogue's, or later within the same minute,
        // is not fetched.
        QTest::newRow("older by seconds only") << QStringLiteral("2016-10-14 10:00:01") << QStringLiteral("1990-01-01") << false;
        QTest::newRow("same minute, other day reference") << QStringLiteral("2016-10-14 10:00:59") << QStringLiteral("2016-10-15")
                                                          << false;
    }

    void supportFileFromTheDefinitionsSet()
    {
        QFETCH(QString, local);
        QFETCH(QString, reference);
        QFETCH(bool, fetched);
        // The support file is looked for in the definitions set's option, dated 2016-10-14
        // 10:00:30.
        addFile(definitions, QStringLiteral("Swapex.exe"), QStringLiteral("2016-10-14 10:00:30"), "#!/bin/sh\n");
        const QString path = ProgDir + QStringLiteral("Swapex.exe");
        if (!local.isEmpty())
            ScratchFiles::writeDated(path, "old", local);
        // SetFaParams comes before the fetch and CloseFa after it.
        support->SetFaParams();
        QVERIFY(support->PobPlikPom(path, reference));
        support->CloseFa();
        // Fetched: the catalogue bytes. Not fetched: the old bytes, or nothing when there was no
        // local file.
        QCOMPARE(ScratchFiles::read(path), fetched ? QByteArray("#!/bin/sh\n") : local.isEmpty() ? QByteArray() : QByteArray("old"));
        if (fetched) {
            // Its time of writing; a new updater may be run, one replaced keeps its mode.
            QVERIFY(qAbs(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())) < 60);
            QCOMPARE(bool(QFileInfo(path).permissions() & QFile::ExeOwner), local.isEmpty());
        }
        // A numbered copy exists only when a local file was replaced.
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("Swapex.001")), fetched && !local.isEmpty());
        // A name with no catalogue row gives false, and no message either.
        QVERIFY(!support->PobPlikPom(ProgDir + QStringLiteral("SwapexOldV.exe"), reference));
        QVERIFY(seams->prompter.texts().isEmpty());
    }

    void lookupsByNameAndPattern()
    {
        // A third option whose program file is Quill.exe. Its parameter file, Quill.src, is stored
        // in the definitions set with the option's line.
        const int quill = addOption(QStringLiteral("KRV"), QStringLiteral("QUI"), QStringLiteral("STD"));
        addFile(quill, QStringLiteral("Quill.exe"), QStringLiteral("2024-03-05 14:07:09"), "q");
        addFile(definitions, QStringLiteral("Quill.src"), QStringLiteral("2024-03-05 14:07:09"), "KRV;QUI;STD\r\n");
        // 120 rows named f000.dll to f119.dll, more than one lookup returns.
        for (int i = 0; i < 120; ++i)
            addFile(option, QStringLiteral("f%1.dll").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("2024-03-05 14:07:09"), "d");
        addFile(option, QStringLiteral("x_y.txt"), QStringLiteral("2024-03-05 14:07:09"), "t");
        addFile(option, QStringLiteral("xzy.txt"), QStringLiteral("2024-03-05 14:07:09"), "t");
        // A name holding a single quote, which must be found once when searched for exactly.
        addFile(option, QStringLiteral("o'brien.txt"), QStringLiteral("2024-03-05 14:07:09"), "t");
        TUnvFUpgV monitor;
        TRcPlk found;
        int count = -1;
        // The lower-case name picks Quill.src, fetched from the definitions set.
        monitor.GetFaPliks(bzSQ, nullptr, QStringLiteral("quill.exe"), found, count, false);
        QCOMPARE(count, 1);
        QCOMPARE(found[0].naz, QStringLiteral("Quill.exe"));
        QCOMPARE(found[0].sid, quill);
        QVERIFY(QFileInfo::exists(ProgDir + QStringLiteral("Quill.src")));
        // A pattern in upper case matches the lower-case names. Only 99 of the 120 come back,
        // sorted by name, and MxRcP reports the same 99.
        monitor.GetFaPliks(bzSQ, nullptr, QStringLiteral("%.DLL"), found, count, false);
        QCOMPARE(count, 99);
        QCOMPARE(found[0].naz, QStringLiteral("f000.dll"));
        QCOMPARE(found[98].naz, QStringLiteral("f098.dll"));
        QCOMPARE(found[98].dat, QStringLiteral("2024-03-05 14:07:09"));
        QCOMPARE(monitor.MxRcP, 99);
        monitor.GetFaPliks(bzSQ, nullptr, QStringLiteral("x_y.txt"), found, count, false);
        QCOMPARE(count, 2); // "_" is the pattern's one character
        monitor.GetFaPliks(bzSQ, nullptr, QStringLiteral("o'brien.txt"), found, count, false);
        // The quote in the name is passed as data, not as SQL.
        QCOMPARE(count, 1);
        QVERIFY(seams->prompter.texts().isEmpty());
        // The lookups leave the catalogue connection closed.
        QVERIFY(!dm->ZConFa.isOpen());
        // A catalogue that cannot be reached is told, unless automatic.
        const QByteArray settings = qgetenv("KOR5100_CATALOGUE");
        // Port 1 on the local host, where no catalogue listens.
        qputenv("KOR5100_CATALOGUE", "host=127.0.0.1 port=1");
        support->LoadFaPliks(QStringLiteral("%"), false, parameters, found, count);
        // The setting is restored before the checks, so a failure does not leave later tests
        // unreachable.
        qputenv("KOR5100_CATALOGUE", settings);
        QCOMPARE(count, 0);
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Brak dostępu do Servera Aktualizacji... ")});
    }

    void newerProgramFileFetched_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("localSize");
        QTest::addColumn<QString>("subKat");
        QTest::addColumn<bool>("fetched");
        // The file is one hour older, but with the same size the row's file is not fetched; with a
        // different size (4) it is.
        QTest::newRow("an hour older, same size") << QStringLiteral("2024-03-05 13:07:09") << 5 << QString() << false;
        QTest::newRow("an hour older, other size") << QStringLiteral("2024-03-05 13:07:09") << 4 << QString() << true;
        // A day older with a sub-folder name given: the fetched file goes into NewExe under
        // ProgDir.
        QTest::newRow("a day older, into NewExe") << QStringLiteral("2024-03-04 14:07:09") << 5 << QStringLiteral("x") << true;
        QTest::newRow("newer") << QStringLiteral("2024-03-06 14:07:09") << 4 << QString() << false;
    }

    void newerProgramFileFetched()
    {
        QFETCH(QString, local);
        QFETCH(int, localSize);
        QFETCH(QString, subKat);
        QFETCH(bool, fetched);
        TFaPRec rec;
        // rec is filled by hand to match the inserted row: its id, name, date, and siz 5 for
        // "fresh".
        rec.idx = addFile(option, QStringLiteral("Tolvane.exe"), QStringLiteral("2024-03-05 14:07:09"), "fresh");
        rec.naz = QStringLiteral("Tolvane.exe");
        rec.dat = QStringLiteral("2024-03-05 14:07:09");
        rec.siz = 5;
        // The local file holds localSize bytes of 'o' and the row's date for local.
        ScratchFiles::writeDated(ProgDir + rec.naz, QByteArray(localSize, 'o'), local);
        QCOMPARE(support->PobFaPlik(rec, subKat), fetched);
        // With subKat set, the fetched file is expected in ProgDir/NewExe/. Otherwise it replaces
        // the file in ProgDir.
        const QString target = (subKat.isEmpty() ? ProgDir : ProgDir + QStringLiteral("NewExe/")) + rec.naz;
        QCOMPARE(ScratchFiles::read(target), fetched ? QByteArray("fresh") : QByteArray(localSize, 'o'));
        // A fetched file takes the catalogue date.
        if (fetched)
            QCOMPARE(localDate(target), rec.dat);
        // PobFaPlik leaves the connection closed, whether or not it fetched.
        QVERIFY(!dm->ZConFa.isOpen());
    }
};

int main(int argc, char** argv)
{
    // The child mode is chosen before any Qt application object exists. Only exactly three extra
    // arguments select it.
    if (argc == 4 && qstrcmp(argv[1], "--upload-child") == 0)
        return uploadChild(argv[2], QByteArray(argv[3]).toInt());
    QApplication app(argc, argv);
    TestTransfers test;
    // Lets QTest find the source folder, as QTEST_MAIN would, since main is written here.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfers.moc"
