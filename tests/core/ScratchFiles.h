#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// Small file helpers for tests that work on real files in a scratch folder.
namespace ScratchFiles {

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path + QLatin1String(": ") + f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The bytes of path; empty when it cannot be read.
inline QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}
