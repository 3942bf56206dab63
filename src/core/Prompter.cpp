/*
 * Holds the process-wide Prompter. A silent one answers until another is installed, and again
 * after nullptr is installed.
 */
#include "Prompter.h"

namespace {

// Drops messages and progress, answers No, and cancels every input or choice, leaving InputText's
// value untouched.
class SilentPrompter final : public Prompter {
public:
    void ShowMsg(const QString&) override {}
    void InfoMsg(const QString&) override {}
    void TypedMsg(const QString&, int) override {}
    bool AskYesNo(const QString&, int) override { return false; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseDirectory(const QString&, const QString&) override { return {}; }
    void Progress(const QString&, qint64, qint64) override {}
    void ProgressDone() override {}
};

SilentPrompter silent;
Prompter* current = &silent;

}

Prompter& prompter() { return *current; }

// Only the pointer is kept, so the installed object must outlive its use.
void installPrompter(Prompter* p) { current = p ? p : &silent; }
