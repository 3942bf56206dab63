#pragma once

// A program folder "Prog Dir" as a workstation has it, for the updater's end-to-end tests: the
// probe program copied in as "Kor5100" with the tag v1 and its parameter file; the catalogue's
// option of the program with a row "Kor5100" (the probe tagged otherwise) and the definitions set
// with the built updater under both its names, which the program fetches. The probe is started as
// `Kor5100 /x "a b"` in the folder and logs every start; the updater's exit code is read from the
// last line of its log.

#include "BodyStream.h"
#include "CatalogueTest.h"
#include "DateTimeText.h"
#include "FileDates.h"
#include "PgConnection.h"
#include "ProcessWatch.h"
#include "ScratchFiles.h"
#include "StagedFile.h"
#include "TextRoutines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

// The probe's start arguments and the time bound of every wait.
inline const QStringList ProbeArguments{QStringLiteral("/x"), QStringLiteral("a b")};
constexpr int Bound = 60000;
// The program file's date on disk and the catalogue row's, later.
inline const QString OldDate = QStringLiteral("2024-03-05 14:07:09");
inline const QString NewDate = QStringLiteral("2024-06-01 10:00:00");

struct ProbeStart {
    QString tag;
    QStringList args;
};

inline QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

inline void Kill(const QList<qint64>& pids)
{
    if (pids.isEmpty())
        return;
    QStringList arguments{QStringLiteral("-KILL")};
    for (qint64 pid : pids)
        arguments << QString::number(pid);
    QProcess::execute(QStringLiteral("kill"), arguments);
}

struct ProgramFolder : CatalogueTest {
    std::unique_ptr<QTemporaryDir> scratch;
    QString dir;     // the program folder, with its trailing separator
    QString program; // dir + "Kor5100"
    QString probeLog;
    int option = 0;
    QByteArray v1;

    // The catalogue: the program's option and the definitions set holding the built updater
    // under both its names, as the program fetches it.
    bool startCatalogue(const QString& testName, QString& error)
    {
        if (!start(testName, error))
            return false;
        qputenv("KOR5100_SWAPEX_GRACE", "1");
        option = freshProgramOption();
        const int definitions =
            pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) "
                                      "VALUES ('Definicje','SRC','Definicje','DFS','Standard','STD') RETURNING id"))
                .toInt();
        for (const QString& name : {QStringLiteral("Swapex.exe"), QStringLiteral("SwapexOldV.exe")}) {
            const qint64 id = pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz) VALUES "
                                                        "(%1,'<prg>','%2','2024-01-01 00:00:00',%3) RETURNING id")
                                             .arg(definitions)
                                             .arg(name)
                                             .arg(QFileInfo(QStringLiteral(KOR_SWAPEX)).size()))
                                   .toLongLong();
            PgConnection con(pg->parameters());
            if (storeBodyFromFile(con, id, QStringLiteral(KOR_SWAPEX)) <= 0) {
                error = QStringLiteral("the updater " KOR_SWAPEX " is not in the catalogue");
                return false;
            }
        }
        return true;
    }

    // The probe's bytes with padding bytes and the tag appended.
    static QByteArray Tagged(const QString& tag, qint64 padding = 0)
    {
        return ScratchFiles::read(QStringLiteral(KOR_HANDOFF_PROBE)) + QByteArray(padding, '\0') + "\n#handoff-probe-tag "
            + tag.toUtf8() + '\n';
    }

    static void PutProgram(const QString& path, const QByteArray& bytes, const QString& date)
    {
        ScratchFiles::write(path, bytes);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(SetFileDate(path, ParseDateTimeText(date)));
    }

    // A fresh folder without the updater (the program fetches it) and the option released at
    // NewDate, without file rows.
    void makeFolder()
    {
        sql(QStringLiteral("DELETE FROM env.\"PLKS0000\" WHERE stms_id=%1").arg(option));
        sql(QStringLiteral("UPDATE env.\"STMS0000\" SET akt=true, versd=%1 WHERE id=%2").arg(Quoted(NewDate)).arg(option));
        sql(QStringLiteral("SET client_min_messages = warning; ALTER TABLE env.\"PLKS0000\" DROP COLUMN IF EXISTS sha256"));
        scratch = std::make_unique<QTemporaryDir>();
        dir = scratch->filePath(QStringLiteral("Prog Dir")) + QLatin1Char('/');
        program = dir + QStringLiteral("Kor5100");
        probeLog = scratch->filePath(QStringLiteral("probe.log"));
        QVERIFY(QDir().mkpath(dir));
        v1 = Tagged(QStringLiteral("v1"));
        PutProgram(program, v1, OldDate);
        ScratchFiles::write(dir + QStringLiteral("Kor5100.src"), "KRV;INS;K51\r\n");
    }

    // The updater placed in the folder, for the runs that do not fetch it.
    void placeUpdater() const
    {
        const QByteArray swapex = ScratchFiles::read(QStringLiteral(KOR_SWAPEX));
        QVERIFY(!swapex.isEmpty());
        PutProgram(dir + QStringLiteral("Swapex.exe"), swapex, NewDate);
    }

    // The row "Kor5100" of the option with body as its bytes; siz the body's length unless given.
    void addRow(const QByteArray& body, const QString& date = NewDate, qint64 siz = -1)
    {
        const QString file = scratch->filePath(QStringLiteral("body"));
        ScratchFiles::write(file, body);
        const qint64 id = pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz) "
                                                    "VALUES (%1,'<prg>','Kor5100',%2,%3) RETURNING id")
                                         .arg(option)
                                         .arg(Quoted(date))
                                         .arg(siz < 0 ? body.size() : siz))
                               .toLongLong();
        PgConnection con(pg->parameters());
        QCOMPARE(storeBodyFromFile(con, id, file), qint64(body.size()));
        QFile::remove(file);
    }

    // Starts the probe in the folder as `Kor5100 /x "a b"`, detached, asked to do job.
    void startProbe(const QString& job, const QStringList& environment = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROBE_DO"), job);
        env.insert(QStringLiteral("PROBE_LOG"), probeLog);
        for (const QString& e : environment)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        p.setProgram(program);
        p.setArguments(ProbeArguments);
        p.setWorkingDirectory(dir);
        QVERIFY2(p.startDetached(), qPrintable(p.errorString()));
    }

    // The probe's starts, in order, and everything it showed (for failure messages).
    QList<ProbeStart> starts() const
    {
        QList<ProbeStart> r;
        for (const QByteArray& line : ScratchFiles::read(probeLog).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(QStringLiteral("tag")))
                r.append({o.value(QStringLiteral("tag")).toString(), o.value(QStringLiteral("args")).toVariant().toStringList()});
        }
        return r;
    }
    QString probeText() const { return QString::fromUtf8(ScratchFiles::read(probeLog)); }

    QString swapexLog() const { return QString::fromLocal8Bit(ScratchFiles::read(dir + QStringLiteral("Swapex.log"))); }
    // The updater's exit code from its log's last line ("<date> <time> exit: <code> ..."); -1 while
    // it has not ended.
    static int ExitCodeOf(const QString& log)
    {
        const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return -1;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\S+ \\S+ exit: (\\d+)")).match(lines.last());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    int exitCode() const { return ExitCodeOf(swapexLog()); }
    QString diagnosis() const { return QStringLiteral("updater log:\n") + swapexLog() + QStringLiteral("probe log:\n") + probeText(); }

    // The folder's files by name, with their contents' hashes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> r;
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            r.insert(name, Sha256(ScratchFiles::read(dir + name)));
        return r;
    }

    // Temporary files the updater leaves in the folder.
    QStringList leftovers() const
    {
        return QDir(dir).entryList({StagedFile::LeftoverPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    }

    bool executable(const QString& path) const
    {
        return QFileInfo(path).permissions().testFlag(QFile::ExeOwner);
    }

    // Every process started from the folder is ended.
    void endPrograms() const
    {
        QList<qint64> pids;
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            pids << ProcessWatch::ProcessesRunning(dir + name);
        Kill(pids);
    }
};
