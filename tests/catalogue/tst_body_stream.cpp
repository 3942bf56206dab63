// Body transfer by row id: file -> bytea -> file, byte for byte, sliced reads, no half-written
// target, errors naming the path and the cause.

#include "BodyStream.h"
#include "FileError.h"
#include "DbError.h"
#include "ExpectError.h"
#include "PgConnection.h"
#include "PgFixture.h"
#include "SqliteConnection.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestBodyStream : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<PgConnection> con;
    QTemporaryDir dir;

    static QByteArray randomBytes(qint64 size, quint32 seed)
    {
        QByteArray b(size, Qt::Uninitialized);
        QRandomGenerator gen(seed);
        const qint64 words = size / 4;
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), words);
        for (qint64 i = words * 4; i < size; ++i)
            b[i] = char(gen.generate());
        return b;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    int newRow()
    {
        return con->query(QStringLiteral("insert into env.\"PLKS0000\" (naz) values ('f') returning id")).rows.at(0).at(0).toInt();
    }

    // Nothing but the named files in the folder (no temporary file left behind).
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_body_stream"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString err;
        QVERIFY2(pg->exec(QStringLiteral("CREATE SCHEMA env; CREATE TABLE env.\"PLKS0000\" "
                                         "(id serial PRIMARY KEY, naz varchar(30), body bytea)"),
                          &err),
                 qPrintable(err));
        con = std::make_unique<PgConnection>(pg->parameters());
    }

    void cleanupTestCase()
    {
        con.reset();
        pg.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("slice");
        QTest::newRow("0 bytes") << qint64(0) << DefaultBodySlice;
        QTest::newRow("1 byte") << qint64(1) << DefaultBodySlice;
        QTest::newRow("slice-1") << qint64(4095) << qint64(4096);
        QTest::newRow("slice") << qint64(4096) << qint64(4096);
        QTest::newRow("slice+1") << qint64(4097) << qint64(4096);
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 << DefaultBodySlice;
        QTest::newRow("50 MB odd, 1 MB slices") << qint64(50) * 1024 * 1024 + 7 << qint64(1024 * 1024);
    }

    void roundTrip()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, slice);
        const QByteArray bytes = randomBytes(size, quint32(size));
        const QString source = writeFile(QStringLiteral("source.bin"), bytes);
        QVERIFY(!source.isEmpty());
        const int id = newRow();
        QCOMPARE(storeBodyFromFile(*con, id, source), size);
        QCOMPARE(pg->scalar(QStringLiteral("select octet_length(body) from env.\"PLKS0000\" where id=%1").arg(id)),
                 QString::number(size)); // empty, not NULL, for 0 bytes
        QCOMPARE(pg->scalar(QStringLiteral("select md5(body) from env.\"PLKS0000\" where id=%1").arg(id)),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));

        const QString target = dir.filePath(QStringLiteral("target.bin"));
        QVERIFY(writeFile(QStringLiteral("target.bin"), "old contents") == target);
        qint64 lastDone = -1, calls = 0;
        const qint64 got = fetchBodyToFile(*con, id, target, {}, [&](qint64 done, qint64 total) {
            QVERIFY(done > lastDone || (done == 0 && total == 0));
            QCOMPARE(total, size);
            lastDone = done;
            ++calls;
        }, slice);
        QCOMPARE(got, size);
        QCOMPARE(lastDone, size);
        QCOMPARE(calls, size == 0 ? 1 : (size + slice - 1) / slice);
        QCOMPARE(QFileInfo(target).size(), size);
        QVERIFY(readFile(target) == bytes); // byte for byte
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("source.bin"), QStringLiteral("target.bin")}));
        if (size < 100000)
            QVERIFY(readBody(*con, id) == bytes);
    }

    void nullBodyGivesEmptyFile()
    {
        const int id = newRow();
        const QString target = writeFile(QStringLiteral("null.bin"), "old");
        QCOMPARE(fetchBodyToFile(*con, id, target), 0);
        QCOMPARE(QFileInfo(target).size(), 0);
        QVERIFY(readBody(*con, id).isEmpty());
        QFile::remove(target);
    }

    void failedReadLeavesOldFile()
    {
        const QByteArray bytes = randomBytes(3 * 1024 * 1024, 3);
        const int id = newRow();
        writeBody(*con, id, bytes);
        const QString folder = dir.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/prog.exe");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old program");
        old.close();

        // broken off after the first slice
        struct Interrupted {};
        QVERIFY(Thrown<Interrupted>(
            [&] { fetchBodyToFile(*con, id, target, {}, [](qint64, qint64) { throw Interrupted{}; }, 1024 * 1024); }));
        QCOMPARE(readFile(target), QByteArray("old program"));
        QCOMPARE(entries(folder), QStringList({QStringLiteral("prog.exe")}));

        // a row that is not there
        const auto missing = Thrown<EDatabaseError>([&] { fetchBodyToFile(*con, 999999, target); });
        QVERIFY(missing);
        QCOMPARE(missing->className(), QStringLiteral("EDatabaseError"));
        QVERIFY(missing->message().contains(QStringLiteral("999999")));
        QCOMPARE(readFile(target), QByteArray("old program"));
        QCOMPARE(entries(folder), QStringList({QStringLiteral("prog.exe")}));

        // a statement error (a wrong column)
        BodyColumn wrong;
        wrong.column = QStringLiteral("nope");
        const auto failed = Thrown<EDatabaseError>([&] { fetchBodyToFile(*con, id, target, wrong); });
        QVERIFY(failed);
        QCOMPARE(failed->className(), QStringLiteral("EPgError"));
        QCOMPARE(readFile(target), QByteArray("old program"));
        QCOMPARE(entries(folder), QStringList({QStringLiteral("prog.exe")}));
    }

    void fileErrorsNameThePath()
    {
        const int id = newRow();
        writeBody(*con, id, QByteArray("abc"));
        const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/x.bin"));
        const auto noFolder = Thrown<FileError>([&] { fetchBodyToFile(*con, id, missingFolder); });
        QVERIFY(noFolder);
        QCOMPARE(noFolder->path(), QDir::toNativeSeparators(missingFolder));
        QVERIFY(!noFolder->cause().isEmpty());
        const QString missingFile = dir.filePath(QStringLiteral("missing.bin"));
        const auto noFile = Thrown<FileError>([&] { storeBodyFromFile(*con, id, missingFile); });
        QVERIFY(noFile);
        QCOMPARE(noFile->path(), QDir::toNativeSeparators(missingFile));
        QCOMPARE(readBody(*con, id), QByteArray("abc")); // unchanged
        const QString source = writeFile(QStringLiteral("one.bin"), "1");
        const auto noRow = Thrown<EDatabaseError>([&] { storeBodyFromFile(*con, 999999, source); });
        QVERIFY(noRow);
        QCOMPARE(noRow->className(), QStringLiteral("EDatabaseError"));
    }

    // Into a device the caller opened: the same slices, nothing written for a row that is not there.
    void readIntoOpenDevice()
    {
        const QByteArray bytes = randomBytes(10000, 11);
        const int id = newRow();
        writeBody(*con, id, bytes);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        int calls = 0;
        QCOMPARE(fetchBodyInto(*con, id, out, QStringLiteral("x.bin"), {}, [&](qint64, qint64) { ++calls; }, 4096), 10000);
        QCOMPARE(calls, 3);
        QVERIFY(out.data() == bytes);

        QBuffer none;
        QVERIFY(none.open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, fetchBodyInto(*con, 999999, none, QStringLiteral("y.bin")));
        QVERIFY(none.data().isEmpty());
    }

    // Another session replaces the body in place (same length) after the first slice: the file
    // is the body as it was when the read began, whole.
    void oneSnapshotForAllSlices()
    {
        const qint64 slice = 1024 * 1024;
        const QByteArray before = randomBytes(3 * slice, 21);
        const QByteArray after = randomBytes(3 * slice, 22);
        const int id = newRow();
        writeBody(*con, id, before);
        PgConnection other(pg->parameters());
        const QString target = dir.filePath(QStringLiteral("snapshot.bin"));
        bool replaced = false;

        fetchBodyToFile(*con, id, target, {}, [&](qint64 done, qint64) {
            if (done == slice && !replaced) {
                writeBody(other, id, after);
                replaced = true;
            }
        }, slice);

        QVERIFY(replaced);
        QVERIFY(readFile(target) == before);
        QVERIFY(readBody(*con, id) == after);
        QCOMPARE(con->transactionDepth(), 0);
    }

    // Many bodies by one statement: the small ones arrive whole, the longer ones are left to the
    // sliced read, a row that is not there is neither.
    void smallBodiesTogether()
    {
        QHash<qint64, QByteArray> bodies;
        QList<qint64> ids;
        for (const qint64 size : {qint64(0), qint64(1), qint64(1000), qint64(4096), qint64(4097), qint64(100000)}) {
            const int id = newRow();
            bodies.insert(id, randomBytes(size, quint32(size)));
            writeBody(*con, id, bodies.value(id));
            ids << id;
        }
        const int nullBody = newRow();
        ids << nullBody << 999999;

        QHash<qint64, QByteArray> arrived;
        const QList<qint64> longer = fetchSmallBodies(*con, ids, 4096, [&](qint64 id, const char* data, qint64 size) {
            arrived.insert(id, QByteArray(data, size));
        });

        QCOMPARE(longer.size(), 2);
        QCOMPARE(arrived.size(), 5);
        for (auto it = arrived.cbegin(); it != arrived.cend(); ++it)
            QVERIFY(it.value() == bodies.value(it.key()));
        for (const qint64 id : longer)
            QVERIFY(bodies.value(id).size() > 4096);
        QVERIFY(arrived.contains(nullBody) && arrived.value(nullBody).isEmpty());
        QVERIFY(!arrived.contains(999999) && !longer.contains(999999));

        // An error in the middle of the rows stops the statement; the connection serves the next one.
        struct Stop {};
        QVERIFY_THROWS_EXCEPTION(Stop, fetchSmallBodies(*con, ids, 4096, [](qint64, const char*, qint64) { throw Stop{}; }));
        QVERIFY(readBody(*con, ids.first()) == bodies.value(ids.first()));
    }

    void otherTableAndSqlite()
    {
        // The same routines on a table and column of one's own, and on SQLite.
        SqliteConnection lite(dir.filePath(QStringLiteral("store.db3")));
        lite.execute(QStringLiteral("create table files (nr integer primary key, data blob); insert into files (nr) values (5)"));
        BodyColumn where{QStringLiteral("files"), QStringLiteral("data"), QStringLiteral("nr")};
        const QByteArray bytes = randomBytes(100001, 9);
        const QString source = writeFile(QStringLiteral("lite.bin"), bytes);
        QCOMPARE(storeBodyFromFile(lite, 5, source, where), 100001);
        const QString target = dir.filePath(QStringLiteral("lite.out"));
        QCOMPARE(fetchBodyToFile(lite, 5, target, where, {}, 30000), 100001);
        QVERIFY(readFile(target) == bytes);
        QVERIFY(readBody(lite, 5, where) == bytes);
    }
};

QTEST_GUILESS_MAIN(TestBodyStream)
#include "tst_body_stream.moc"
