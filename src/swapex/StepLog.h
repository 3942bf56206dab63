#pragma once

// The updater's log "Swapex.log" in the program folder: one line per step, written before the step
// runs, so that a killed updater shows where it stopped:
//   <YYYY-MM-DD hh:mm:ss> <step>: <text>
// A step that fails adds "<step>: failed: <cause>"; the last line is "exit: <code> <meaning>".
// With echo the lines also go to standard output.

#include <QString>

class StepLog {
public:
    StepLog(const QString& folder, bool echo);

    void step(const QString& name, const QString& text);
    // The failure of the step logged last.
    void failed(const QString& cause) { step(m_current, QStringLiteral("failed: ") + cause); }

    static QString FileName() { return QStringLiteral("Swapex.log"); }

private:
    QString m_path;
    bool m_echo;
    QString m_current;
};
