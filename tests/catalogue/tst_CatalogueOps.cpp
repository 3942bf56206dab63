// The catalogue's shared operations against a real PostgreSQL database: option lookup by symbols (and by parameter file),
// the statements' texts, the version-date refresh, body round trips through the catalogue file
// store, the "<prg>" token, directory rows, parameter files.

#include "CatalogueOps.h"
#include "CatalogueToString.h"
#include "FileError.h"
#include "DhExch.h"
#include "PgConnection.h"
#include "PgFixture.h"
#include "QueryHelpers.h"
#include "TestSeams.h"
#include "TextRoutines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray md5Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}

class TestCatalogueOps : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<PgConnection> con;
    QTemporaryDir tmp;

    // Inserts a file row of option stmsId and returns its id.
    int addRow(int stmsId, const QString& naz, const QString& data)
    {
        Dataset q(con.get());
        OpenSql(q, QStringLiteral("Select id,stms_id,oper,kattar,naz,data From env.\"PLKS0000\" Where id=-1"));
        q.append();
        q.fieldByName(QStringLiteral("stms_id")).setInteger(stmsId);
        q.fieldByName(QStringLiteral("oper")).setString(QStringLiteral("UPD"));
        q.fieldByName(QStringLiteral("kattar")).setString(PrgToken);
        q.fieldByName(QStringLiteral("naz")).setString(naz);
        if (!data.isEmpty())
            q.fieldByName(QStringLiteral("data")).setString(data);
        q.post();
        return FieldInt(q, QStringLiteral("id"));
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_catalogueops"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString error;
        QVERIFY2(pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error), qPrintable(error));
        QVERIFY2(pg->exec(QStringLiteral(
                     "INSERT INTO env.\"STMS0000\" (id,firm,firsmb,syst,syssmb,opcja,opcsmb,versd) VALUES "
                     "(10,'Korvet','ABC','Księgowość','KSG','Standard','STD','stare'),"
                     "(11,'Korvet','ABC','Księgowość','KSG','Pro','PRO',''),"
                     "(12,'Definicje','SRC','Definicje','DFS','Standard','STD',''),"
                     "(13,'O''Brien','O''B','Zażółć','ŻÓŁ','{x}','A\\B',''),"
                     "(14,'Pusta','PUS','Pusta','PUS','Pusta','PUS','x')"),
                 &error),
                 qPrintable(error));
        seams = std::make_unique<TestSeams>();
        con = std::make_unique<PgConnection>(pg->parameters());
        QVERIFY(tmp.isValid());
        DbKind = bzPG;
    }

    void cleanupTestCase()
    {
        con.reset();
        seams.reset();
        pg.reset();
    }

    void init()
    {
        seams->prompter.clear();
        LastOpFailed = false;
    }

    void cleanup() { QVERIFY2(seams->prompter.texts().isEmpty(), qPrintable(seams->prompter.texts().join(u'|'))); }

    // ---- statement texts, as the design writes them

    void statementTexts()
    {
        const OptionSymbols s{QStringLiteral("ABC"), QStringLiteral("KSG"), QStringLiteral("STD")};
        QCOMPARE(OptionLookupSql(s),
                 QStringLiteral("Select * From env.\"STMS0000\"  Where (firsmb='ABC') and (syssmb='KSG') and (opcsmb='STD')"));
        QCOMPARE(OptionReleaseSql(s),
                 QStringLiteral("Select akt,versd From env.\"STMS0000\"  Where (firsmb='ABC') and (syssmb='KSG') and (opcsmb='STD')"));
        QCOMPARE(OptionTreeSql(), QStringLiteral("Select * From env.\"STMS0000\" Order by firm,syst,opcja,id"));
        QCOMPARE(OptionSql(7), QStringLiteral("Select * From  env.\"STMS0000\" Where id=7"));
        QCOMPARE(AllOptionsSql(), QStringLiteral("Select * From  env.\"STMS0000\" "));
        QCOMPARE(OptionFilesSql(7), QStringLiteral("Select id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,stms_id,wyr From  "
                                                   "env.\"PLKS0000\" Where stms_id=7 Order by lpk"));
        QCOMPARE(MaxDataSql(7), QStringLiteral("Select Max(data) as mxd From env.\"PLKS0000\" Where stms_id=7"));
        QCOMPARE(SetVersdSql(7, QStringLiteral("2024-01-05")),
                 QStringLiteral("Update env.\"STMS0000\" Set versd='2024-01-05' Where id=7"));
        QCOMPARE(OptionLookupSql({QStringLiteral("O'B"), QString(), QString()}),
                 QStringLiteral("Select * From env.\"STMS0000\"  Where (firsmb='O''B') and (syssmb='') and (opcsmb='')"));
        QCOMPARE(SqlDateTime(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), QStringLiteral("'2024-01-05'"));
        QCOMPARE(SqlDateTime(QDateTime(QDate(2023, 11, 17), QTime(18, 29, 15))), QStringLiteral("'2023-11-17 18:29:15'"));
        QCOMPARE(SqlBool(true), QStringLiteral("TRUE"));
        QCOMPARE(SqlBool(false), QStringLiteral("FALSE"));
    }

    // ---- option lookup

    void lookup_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("id");
        QTest::newRow("found") << "ABC;KSG;STD" << 10;
        QTest::newRow("second option") << "ABC;KSG;PRO" << 11;
        QTest::newRow("definitions set") << DefinitionsSet << 12;
        QTest::newRow("two symbols") << "ABC;KSG" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("case matters") << "abc;ksg;std" << 0;
        QTest::newRow("not there") << "XYZ;KSG;STD" << 0;
        QTest::newRow("apostrophe, polish, braces, backslash") << "O'B;ŻÓŁ;A\\B" << 13;
        QTest::newRow("trailing separator") << "ABC;KSG;STD;" << 10;
    }

    void lookup()
    {
        QFETCH(QString, line);
        QFETCH(int, id);
        Dataset q(con.get(), QStringLiteral("QZbf_"));
        QCOMPARE(OptionIdBySymbols(q, SplitSymbols(line)), id);
        QVERIFY(!LastOpFailed);
    }

    void lookupFailureGivesZero()
    {
        PgConnection nowhere({{QStringLiteral("dbname"), QStringLiteral("kt_no_such_database_x")}});
        Dataset q(&nowhere);
        QCOMPARE(OptionIdBySymbols(q, SplitSymbols(QStringLiteral("ABC;KSG;STD"))), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(seams->prompter.texts().size(), 2);
        QCOMPARE(seams->prompter.texts().at(0), QStringLiteral("Exception class name = EPgError"));
        seams->prompter.clear();
    }

    void definitionsSymbols()
    {
        QCOMPARE(DefinitionsSet, QStringLiteral("SRC;DFS;STD"));
        QCOMPARE(DefinitionsSymbols(), (OptionSymbols{QStringLiteral("SRC"), QStringLiteral("DFS"), QStringLiteral("STD")}));
    }

    // ---- parameter files

    void parameterFileName()
    {
        QCOMPARE(ParameterFileName(QStringLiteral("/opt/k/Ksieg.exe")), QStringLiteral("/opt/k/Ksieg.src"));
        QCOMPARE(ParameterFileName(QStringLiteral("/opt/k/kor5100")), QStringLiteral("/opt/k/kor5100.src"));
        QCOMPARE(ParameterFileName(QStringLiteral("/opt/k.d/Kor5100.x.exe")), QStringLiteral("/opt/k.d/Kor5100.x.src"));
        QCOMPARE(ParameterFileName(QStringLiteral("Kor5100.exe")), QStringLiteral("Kor5100.src"));
    }

    void parameterFileReader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("opcsmb");
        QTest::newRow("crlf") << QByteArray("ABC;KSG;STD\r\n") << 10 << "STD";
        QTest::newRow("no line end") << QByteArray("ABC;KSG;PRO") << 11 << "PRO";
        QTest::newRow("second line ignored") << QByteArray("ABC;KSG;STD\r\nABC;KSG;PRO\r\n") << 10 << "STD";
        QTest::newRow("two symbols") << QByteArray("ABC;KSG\r\n") << 0 << "";
        QTest::newRow("empty first line") << QByteArray("\r\nABC;KSG;STD\r\n") << 0 << "";
        QTest::newRow("bare lf") << QByteArray("ABC;KSG;PRO\nX") << 11 << "PRO";
        QTest::newRow("empty file") << QByteArray() << 0 << "";
    }

    void parameterFileReader()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, id);
        QFETCH(QString, opcsmb);
        const QString path = tmp.filePath(QStringLiteral("Prog.src"));
        QVERIFY(writeFile(path, content));
        OptionSymbols s;
        QVERIFY(ReadParameterFile(path, s));
        QCOMPARE(s.opcsmb, opcsmb);
        Dataset q(con.get());
        QCOMPARE(OptionIdByParameterFile(q, path), id);
    }

    void missingParameterFile()
    {
        OptionSymbols s{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
        QVERIFY(!ReadParameterFile(tmp.filePath(QStringLiteral("none.src")), s));
        QCOMPARE(s, OptionSymbols{});
        Dataset q(con.get());
        QCOMPARE(OptionIdByParameterFile(q, tmp.filePath(QStringLiteral("none.src"))), 0);
    }

    void parameterFileWriter()
    {
        const QString path = tmp.filePath(QStringLiteral("W.src"));
        QVERIFY(writeFile(path, QByteArray(5000, 'x')));
        QVERIFY(WriteParameterFile(path, {QStringLiteral("ABC"), QStringLiteral("KSG"), QStringLiteral("STD")}));
        QCOMPARE(readFile(path), QByteArray("ABC;KSG;STD\r\n"));
        QVERIFY(!WriteParameterFile(tmp.filePath(QStringLiteral("no/such/dir/W.src")), {}));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).filter(QStringLiteral("W.src")).size(), 1);
    }

    // ---- "<prg>" and directory rows

    void prgToken_data()
    {
        QTest::addColumn<QString>("kattar");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("target");
        const QString d = QStringLiteral("/opt/kor/");
        QTest::newRow("token") << "<prg>" << "/opt/kor" << "/opt/kor/";
        QTest::newRow("sub directory") << "<prg>\\BIN" << "/opt/kor\\BIN" << "/opt/kor/BIN/";
        QTest::newRow("upper case is no token") << "<PRG>\\BIN" << "<PRG>\\BIN" << "<PRG>/BIN/";
        QTest::newRow("second token stays") << "<prg>\\<prg>" << "/opt/kor\\<prg>" << "/opt/kor/<prg>/";
        QTest::newRow("absolute") << "/srv/dane" << "/srv/dane" << "/srv/dane/";
        QTest::newRow("blanks") << "  <prg>\\DANE  " << "  /opt/kor\\DANE  " << "/opt/kor/DANE/";
        QTest::newRow("trailing backslash") << "<prg>\\DANE\\" << "/opt/kor\\DANE\\" << "/opt/kor/DANE/";
    }

    void prgToken()
    {
        QFETCH(QString, kattar);
        QFETCH(QString, resolved);
        QFETCH(QString, target);
        QCOMPARE(ResolvePrg(kattar, QStringLiteral("/opt/kor/")), resolved);
        QCOMPARE(TargetDirectory(kattar, QStringLiteral("/opt/kor/")), target);
    }

    void directoryRows()
    {
        QVERIFY(IsDirectoryRow(QString()));
        QVERIFY(IsDirectoryRow(QStringLiteral("   ")));
        QVERIFY(IsDirectoryRow(QString(3, QChar(0))));
        QVERIFY(!IsDirectoryRow(QStringLiteral(" a")));
        QVERIFY(!IsDirectoryRow(QStringLiteral("Ksieg.exe")));
    }

    // ---- version date

    void versionDate()
    {
        Dataset q(con.get());
        // no rows: empty, and the refresh stores the empty text
        QCOMPARE(VersionDateText(q, 14), QString());
        QVERIFY(!LastOpFailed);
        QVERIFY(RefreshVersionDate(q, 14));
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=14")), QString());
        QCOMPARE(pg->scalar(QStringLiteral("select versd is null from env.\"STMS0000\" where id=14")), QStringLiteral("f"));

        addRow(10, QStringLiteral("v1.exe"), QStringLiteral("2023-11-17 18:29:15"));
        const int late = addRow(10, QStringLiteral("v2.dll"), QStringLiteral("2024-01-05 00:00:00"));
        addRow(10, QStringLiteral("v3.txt"), QString()); // NULL date: ignored by Max
        QCOMPARE(VersionDateText(q, 10), QStringLiteral("2024-01-05"));
        QVERIFY(RefreshVersionDate(q, 10));
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=10")), QStringLiteral("2024-01-05"));

        QVERIFY(pg->exec(QStringLiteral("update env.\"PLKS0000\" set data='2024-02-29 10:00:01' where id=%1").arg(late)));
        QVERIFY(RefreshVersionDate(q, 10));
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=10")), QStringLiteral("2024-02-29 10:00:01"));
        QVERIFY(pg->exec(QStringLiteral("delete from env.\"PLKS0000\" where stms_id=10")));
        QVERIFY(RefreshVersionDate(q, 10));
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=10")), QString());
    }

    // ---- bodies

    void bodyRoundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("0 bytes") << qint64(0);
        QTest::newRow("1 byte") << qint64(1);
        QTest::newRow("1000 bytes") << qint64(1000);
        QTest::newRow("slice boundary") << qint64(DefaultBodySlice);
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024;
    }

    void bodyRoundTrip()
    {
        QFETCH(qint64, size);
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("bodies")));
        const QString folder = tmp.filePath(QStringLiteral("bodies"));
        const QString in = folder + QStringLiteral("/in.bin");
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QRandomGenerator rng{quint32(size)};
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (qint64 done = 0; done < size;) {
                rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                const qint64 n = qMin<qint64>(block.size(), size - done);
                QCOMPARE(f.write(block.constData(), n), n);
                done += n;
            }
        }
        const int id = addRow(11, QStringLiteral("body.bin"), QStringLiteral("2024-01-05 12:00:00"));
        QCOMPARE(WriteBodyFromFile(*con, id, in), size);
        QCOMPARE(pg->scalar(QStringLiteral("select length(body) from env.\"PLKS0000\" where id=%1").arg(id)),
                 QString::number(size));
        QCOMPARE(pg->scalar(QStringLiteral("select body is null from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("f"));

        const QString out = folder + QStringLiteral("/out.bin");
        QVERIFY(writeFile(out, QByteArray("an older file of another size")));
        qint64 lastDone = -1;
        QCOMPARE(ReadBodyToFile(*con, id, out, [&](qint64 done, qint64 total) {
                     QCOMPARE(total, size);
                     lastDone = done;
                 }),
                 size);
        QCOMPARE(QFileInfo(out).size(), size);
        QCOMPARE(md5Of(out), md5Of(in));
        if (size > 0)
            QCOMPARE(lastDone, size);
        // no temporary file left beside the target
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QVERIFY(pg->exec(QStringLiteral("delete from env.\"PLKS0000\" where id=%1").arg(id)));
        QFile::remove(in);
        QFile::remove(out);
    }

    void nullBodyGivesEmptyFile()
    {
        const int id = addRow(11, QStringLiteral("null.bin"), QString());
        const QString out = tmp.filePath(QStringLiteral("null.bin"));
        QVERIFY(writeFile(out, QByteArray("old")));
        QCOMPARE(ReadBodyToFile(*con, id, out), qint64(0));
        QCOMPARE(QFileInfo(out).size(), qint64(0));
        QFile::remove(out);
    }

    void bodyFailuresThrow()
    {
        const QString out = tmp.filePath(QStringLiteral("kept.bin"));
        QVERIFY(writeFile(out, QByteArray("keep me")));
        // a row that does not exist
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadBodyToFile(*con, 999999, out));
        QCOMPARE(readFile(out), QByteArray("keep me"));
        // a target folder that does not exist
        const int id = addRow(11, QStringLiteral("x.bin"), QString());
        QVERIFY_THROWS_EXCEPTION(FileError, ReadBodyToFile(*con, id, tmp.filePath(QStringLiteral("no/such/x.bin"))));
        // a source file that does not exist
        QVERIFY_THROWS_EXCEPTION(FileError, WriteBodyFromFile(*con, id, tmp.filePath(QStringLiteral("none.bin"))));
        QFile::remove(out);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueOps)
#include "tst_CatalogueOps.moc"
