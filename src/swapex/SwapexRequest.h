#pragma once

// What the program asked its updater for: read from the arguments, the working directory and the
// command file the program wrote beside them, and refused unless all of them agree.
//
//   6 arguments, token 6 "SHOWKOM"/"NOKOM": the catalogue's newer copy ("Swapex.txt", "Swapex.exe")
//   6 arguments, token 6 a numbered copy of N: that previous version ("SwapexOV.txt", "SwapexOldV.exe")
//   3 arguments D N S (the self-upgrade): the catalogue's newer copy, no command file

#include <QString>
#include <QStringList>

#include <stdexcept>

struct SwapexRequest {
    enum Form { Newer, Previous };
    Form form = Newer;
    QString folder;                // the working directory, absolute, without a trailing separator
    QString program;               // N, a bare name
    QString parameters;            // S, a bare name
    QString copy;                  // the numbered copy to go back to (Previous)
    QStringList restartArguments;  // what the program is started with again

    QString programPath() const { return folder + QLatin1Char('/') + program; }
};

// A request that is not followed. program is the program's file when it was found sound before the
// refusal (the program may then be started again), else empty.
class RequestRefused : public std::runtime_error {
public:
    RequestRefused(const QString& reason, const QString& program)
        : std::runtime_error(reason.toStdString()), m_reason(reason), m_program(program)
    {
    }
    const QString& reason() const { return m_reason; }
    const QString& program() const { return m_program; }

private:
    QString m_reason;
    QString m_program;
};

// The request of arguments (without the companion's own name) given in folder; ownName is the
// companion's file name, which never counts as the program. Throws RequestRefused.
SwapexRequest ReadRequest(const QStringList& arguments, const QString& folder, const QString& ownName);

// The arguments of a restart from token 5 (the program's command line as the hand-off wrote it,
// without its enclosing quotes): from its first blank on, split at blanks, "*...*" one argument
// without the stars.
QStringList RestartArguments(const QString& commandLineToken);

// Whether the arguments ask for the steps on standard output too ("SHOWKOM").
bool ShowsSteps(const QStringList& arguments);
