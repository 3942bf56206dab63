#include "BenchCatalogue.h"

#include "BenchProcess.h"
#include "DbError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

PgConnection::Parameters adminDatabase()
{
    return {{QStringLiteral("dbname"), qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))}};
}

}

PgConnection::Parameters benchDatabase(const QString& name) { return {{QStringLiteral("dbname"), name}}; }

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

