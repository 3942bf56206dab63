#pragma once

#include "Prompter.h"

#include <QMessageBox>

// Prompter that shows real dialogs; progress goes to the progress window UnvFInfo when it exists.
class WidgetPrompter final : public Prompter {
public:
    void ShowMsg(const QString& msg) override;
    void InfoMsg(const QString& msg) override;
    void TypedMsg(const QString& msg, int dlgType) override;
    bool AskYesNo(const QString& msg, int dlgType) override;
    bool InputText(const QString& title, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString ChooseDirectory(const QString& title, const QString& startDir) override;
    void Progress(const QString& caption, qint64 max, qint64 position) override;
    void ProgressDone() override;

    // Icon and caption of a box of the given kind (Prompter::DlgType); any other value is Custom.
    static QMessageBox::Icon IconFor(int dlgType);
    static QString CaptionFor(int dlgType);
};
