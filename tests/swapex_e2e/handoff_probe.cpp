// A program of the suite for the updater's end-to-end tests: copied into a program folder under
// the program's name with a version tag appended to its file, it logs its tag and arguments
// (PROBE_LOG, one JSON line per start) and, asked by PROBE_DO, hands itself off to the real
// updater through the program's own code:
//   monitor  the monitor's mode upgProgram, automatic
//   item8    the monitor's "<<Aktualizuj podświetlony z Kor5100" on the program's own row
//   self     the self-upgrade's Run_Modul
//   oldv     the monitor's mode upgOldVExe, automatic
//   linger   as monitor, then it keeps running until it is killed (or for two minutes, so that a
//            test that died leaves nothing running)
// PROBE_DO is taken out of the environment first, so the program the updater starts again only
// logs and ends with 0. Every question is answered Yes; every text shown goes to the log.

#include "AppendLine.h"
#include "DatasetModel.h"
#include "DhExch.h"
#include "PosixPlatform.h"
#include "Prompter.h"
#include "Unv_AUpg.h"
#include "Unv_UpgV.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTimer>

#include <chrono>

namespace {

// What the tests append to a copy of the probe: the marker, the tag, a line end.
constexpr char TagMarker[] = "\n#handoff-probe-tag ";

QString OwnTag()
{
    QFile self(QCoreApplication::applicationFilePath());
    if (!self.open(QIODevice::ReadOnly) || !self.seek(qMax<qint64>(0, self.size() - 256)))
        return {};
    const QByteArray tail = self.readAll();
    const qsizetype at = tail.lastIndexOf(TagMarker);
    return at < 0 ? QString() : QString::fromUtf8(tail.mid(at + qsizetype(sizeof TagMarker) - 1)).trimmed();
}

void Log(const QJsonObject& entry)
{
    AppendLine(qEnvironmentVariable("PROBE_LOG"), QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

class YesPrompter final : public Prompter {
public:
    void ShowMsg(const QString& msg) override { shown(msg); }
    void InfoMsg(const QString& msg) override { shown(msg); }
    void TypedMsg(const QString& msg, int) override { shown(msg); }
    bool AskYesNo(const QString& msg, int) override
    {
        shown(msg);
        return true;
    }
    bool InputText(const QString&, const QString& prompt, QString&) override
    {
        shown(prompt);
        return false;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseDirectory(const QString&, const QString&) override { return {}; }
    void Progress(const QString&, qint64, qint64) override {}
    void ProgressDone() override {}

private:
    static void shown(const QString& msg) { Log({{QStringLiteral("shown"), msg}}); }
};

// Pumps events until ready() holds or 30 s have passed.
template <typename Ready>
bool PumpUntil(Ready ready)
{
    const QDeadlineTimer deadline(30000);
    while (!ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return ready();
}

// The monitor shown over the program folder, the program's own row highlighted, then its menu
// item for the highlighted file.
bool HighlightedOwnRow()
{
    UnvFUpgV->show();
    const auto row = [] {
        for (int r = 0; r < UnvFUpgV->DSUpg_->rowCount(); ++r)
            if (UnvFUpgV->DSUpg_->data(UnvFUpgV->DSUpg_->index(r, 0)).toString() == ProgFileName)
                return r;
        return -1;
    };
    if (!PumpUntil([&] { return !UnvFUpgV->Refreshing() && row() >= 0; }))
        return false;
    UnvFUpgV->A_DBG1->setCurrentIndex(UnvFUpgV->DSUpg_->index(row(), 0));
    UnvFUpgV->PobierzwidocznyPlikZKOR00001->trigger();
    return ExitForUpdate;
}

bool HandOff(const QString& job)
{
    if (job == QLatin1String("monitor") || job == QLatin1String("linger")) {
        UnvFUpgV->Run_Modul(bzSQ, nullptr, upgProgram, QString(), true);
        return ExitForUpdate;
    }
    if (job == QLatin1String("oldv")) {
        UnvFUpgV->Run_Modul(bzSQ, nullptr, upgOldVExe, QString(), true);
        return ExitForUpdate;
    }
    if (job == QLatin1String("self")) {
        UnvFAUpg->Run_Modul();
        return UnvFAUpg->Akcept;
    }
    if (job == QLatin1String("item8"))
        return HighlightedOwnRow();
    return false;
}

}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString job = qEnvironmentVariable("PROBE_DO");
    qunsetenv("PROBE_DO");
    QApplication app(argc, argv);
    PosixPlatform posix;
    installPlatform(&posix);
    YesPrompter yes;
    installPrompter(&yes);
    InitDhExch(QApplication::applicationFilePath());
    DbKind = bzPG;

    Log({{QStringLiteral("tag"), OwnTag()},
         {QStringLiteral("args"), QJsonArray::fromStringList(QApplication::arguments().mid(1))},
         {QStringLiteral("pid"), QApplication::applicationPid()}});
    if (job.isEmpty())
        return 0;
    if (!CreateWindows())
        return 1;
    const bool handedOff = HandOff(job);
    Log({{QStringLiteral("handedOff"), handedOff}});
    if (job == QLatin1String("linger")) {
        QTimer::singleShot(std::chrono::minutes(2), &app, &QCoreApplication::quit);
        QApplication::exec();
    }
    DestroyWindows();
    return handedOff ? 0 : 2;
}
