/*
 * Sets up the benchmarks' own PostgreSQL database and their test files, and provides the plain
 * libpq transfers the benchmarks compare against. createCatalogueDatabase recreates the named
 * database through an admin connection and loads the schema with psql. benchDatabase and
 * useBenchCatalogue point the catalogue layer at that database, while plainConnection opens the
 * bare libpq connection the baselines use. writeRandomFile and md5OfFile make seeded source files
 * and check copies of them, and plainBodyRead and plainBodyWrite move one body over a plain
 * connection. Failures end the process through die; only dropDatabase ignores database errors.
 */
#include "BenchCatalogue.h"

#include "BenchProcess.h"
#include "DbError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The admin connection's database is used to create and drop the benchmark database, because
// PostgreSQL cannot drop a database while connected to it. PGDATABASE names it, otherwise
// postgres.
PgConnection::Parameters adminDatabase()
{
    return {{QStringLiteral("dbname"), qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))}};
}

}

PgConnection::Parameters benchDatabase(const QString& name) { return {{QStringLiteral("dbname"), name}}; }

void useBenchCatalogue(const QString& name)
{
    qputenv("KOR5100_CATALOGUE", (QStringLiteral("host='' port='' user='' password='' dbname=") + name).toUtf8());
}

PgConnPtr plainConnection(const QString& name)
{
    PgConnPtr c(PQconnectdb((QStringLiteral("dbname=") + name).toUtf8().constData()));
    if (PQstatus(c.get()) != CONNECTION_OK)
        die(QStringLiteral("libpq: ") + QString::fromUtf8(PQerrorMessage(c.get())));
    return c;
}

void createCatalogueDatabase(const QString& name)
{
    try {
        PgConnection admin(adminDatabase());
        admin.execute(QStringLiteral("drop database if exists ") + DbConnection::quoteIdentifier(name));
        admin.execute(QStringLiteral("create database ") + DbConnection::quoteIdentifier(name));
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    const QString schema = QStringLiteral(KOR_SOURCE_DIR "/sql/catalogue.sql");
    // -X skips the user's psqlrc, and ON_ERROR_STOP=1 makes psql exit non-zero at the first
    // failing statement. A psql that cannot be started also gives a non-zero result, so both cases
    // reach die.
    if (QProcess::execute(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), name,
                                                    QStringLiteral("-f"), schema})
        != 0)
        die(QStringLiteral("cannot load ") + schema + QStringLiteral(" into ") + name);
}

void dropDatabase(const QString& name)
{
    try {
        PgConnection admin(adminDatabase());
        admin.execute(QStringLiteral("drop database if exists ") + DbConnection::quoteIdentifier(name));
    } catch (const EDatabaseError&) {
    }
}

void writeRandomFile(const QString& path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot create ") + path + QStringLiteral(": ") + f.errorString());
    // One 1 MiB buffer is refilled each round, so memory stays the same whatever the size. The
    // last round writes only size - done bytes: a size of 2.5 MiB writes 1 MiB, 1 MiB, then 0.5
    // MiB.
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qint64 done = 0; done < size;) {
        rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            die(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + f.errorString());
        done += n;
    }
}

QByteArray md5OfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + f.errorString());
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}


qint64 plainBodyRead(PGconn* c, const QString& naz, const QString& path)
{
    const QByteArray name = naz.toUtf8();
    const char* values[] = {name.constData()};
    // The final argument 1 asks for the result in binary, so the bytea arrives as raw bytes rather
    // than hex text. Anything other than exactly one row with that naz ends the run.
    const PgResultPtr r(PQexecParams(c, "select body from env.\"PLKS0000\" where naz=$1", 1, nullptr, values, nullptr, nullptr, 1));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1)
        die(QStringLiteral("libpq read: ") + QString::fromUtf8(PQerrorMessage(c)));
    const qint64 bytes = PQgetlength(r.get(), 0, 0);
    const QByteArray staged = QFile::encodeName(path + QStringLiteral(".new"));
    // The body goes to path + ".new" first and is renamed over path only after fsync, so path
    // holds either its old contents or the whole new body.
    const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    if (fd < 0 || ::write(fd, PQgetvalue(r.get(), 0, 0), size_t(bytes)) != bytes || ::fsync(fd) != 0)
        die(QStringLiteral("cannot write ") + path);
    ::close(fd);
    if (::rename(staged.constData(), QFile::encodeName(path).constData()) != 0)
        die(QStringLiteral("cannot rename to ") + path);
    return bytes;
}

qint64 plainBodyWrite(PGconn* c, const char* sql, const QString& path, const QByteArray& text)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read ") + path);
    const QByteArray data = in.readAll();
    const char* values[] = {data.constData(), text.constData()};
    // The second parameter is in text format, where libpq ignores the length and reads a
    // NUL-terminated string. Only the binary body needs its length.
    const int lengths[] = {int(data.size()), 0};
    const int formats[] = {1, 0};
    // With a null text only one parameter is sent, so sql must then use $1 alone.
    const PgResultPtr r(PQexecParams(c, sql, text.isNull() ? 1 : 2, nullptr, values, lengths, formats, 1));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        die(QStringLiteral("libpq write: ") + QString::fromUtf8(PQerrorMessage(c)));
    return data.size();
}
