#pragma once

#include <QString>
#include <QStringList>

// Every message, question and file or directory choice of the program goes through the installed
// Prompter, so that each piece of logic runs in a test without a widget.
class Prompter {
public:
    // Kind of a message box, as the callers number them.
    enum DlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

    virtual ~Prompter() = default;

    // Plain box, application title as caption, no icon, one OK button.
    virtual void ShowMsg(const QString& msg) = 0;
    // Information box with one OK button.
    virtual void InfoMsg(const QString& msg) = 0;
    // Box of the given kind with one OK button.
    virtual void TypedMsg(const QString& msg, int dlgType) = 0;
    // Box of the given kind with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& msg, int dlgType) = 0;
    // Text input with a preset value; false when cancelled.
    virtual bool InputText(const QString& title, const QString& prompt, QString& value) = 0;
    // File choice; an empty text when cancelled.
    virtual QString OpenFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    // Directory choice starting at startDir; an empty text when cancelled.
    virtual QString ChooseDirectory(const QString& title, const QString& startDir) = 0;
    // Progress of long work: caption with position of max; done hides it.
    virtual void Progress(const QString& caption, qint64 max, qint64 position) = 0;
    virtual void ProgressDone() = 0;
};

// The process-wide Prompter. Until one is installed, a silent one answers (No, cancel).
Prompter& prompter();
void installPrompter(Prompter* p);
