/*
 * Implements the prompter's dialogs with Qt's standard ones. Message boxes take their icon and
 * caption from dlgType, and text input widens its edit to the text. File and directory pickers
 * wrap QFileDialog. Progress is forwarded to the UnvFInfo window when one exists. Every dialog
 * except ShowMsg uses the active window as its parent.
 */
#include "WidgetPrompter.h"

#include "Unv_Info.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace {
int boxResult(QMessageBox::Icon icon, const QString& caption, const QString& msg, QMessageBox::StandardButtons buttons,
              QWidget* parent)
{
    QMessageBox box(icon, caption, msg, buttons, parent);
    // Returns the standard button the box was closed with.
    return box.exec();
}

// Makes the edit wide enough to show its whole text (an access code of 32 characters) unscrolled.
void widenToText(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The frame width lets sizeFromContents add the frame to the text width.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    // A line edit keeps two pixels between frame and text on either side; one more holds the cursor.
    const int text = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + 1 + margins.left() + margins.right();
    const QSize size =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, edit->sizeHint().height()), edit);
    // This only raises the minimum width; the edit never gets narrower than its size hint.
    edit->setMinimumWidth(qMax(edit->sizeHint().width(), size.width()));
}
}

QMessageBox::Icon WidgetPrompter::IconFor(int dlgType)
{
    switch (dlgType) {
    case Warning: return QMessageBox::Warning;
    case Error: return QMessageBox::Critical;
    case Information: return QMessageBox::Information;
    case Confirmation: return QMessageBox::Question;
    // An unknown dlgType gets no icon, and CaptionFor gives it the application name as caption.
    default: return QMessageBox::NoIcon;
    }
}

QString WidgetPrompter::CaptionFor(int dlgType)
{
    switch (dlgType) {
    case Warning: return QStringLiteral("Ostrzeżenie");
    case Error: return QStringLiteral("Błąd");
    case Information: return QStringLiteral("Informacja");
    case Confirmation: return QStringLiteral("Potwierdzenie");
    default: return QCoreApplication::applicationName();
    }
}

void WidgetPrompter::ShowMsg(const QString& msg)
{
    // No parent: the box is centred on the screen.
    boxResult(QMessageBox::NoIcon, QCoreApplication::applicationName(), msg, QMessageBox::Ok, nullptr);
}

void WidgetPrompter::InfoMsg(const QString& msg) { TypedMsg(msg, Information); }

void WidgetPrompter::TypedMsg(const QString& msg, int dlgType)
{
    boxResult(IconFor(dlgType), CaptionFor(dlgType), msg, QMessageBox::Ok, QApplication::activeWindow());
}

bool WidgetPrompter::AskYesNo(const QString& msg, int dlgType)
{
    // Any answer but Yes, closing the box included, gives false.
    return boxResult(IconFor(dlgType), CaptionFor(dlgType), msg, QMessageBox::Yes | QMessageBox::No,
                     QApplication::activeWindow())
        == QMessageBox::Yes;
}

bool WidgetPrompter::InputText(const QString& title, const QString& prompt, QString& value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // When the dialog has a line edit as a child, it is widened to the starting value.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        widenToText(edit);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString WidgetPrompter::OpenFileName(const QString& title, const QString& dir, const QString& filter)
{
    // QFileDialog returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, dir, filter);
}

QString WidgetPrompter::SaveFileName(const QString& title, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, dir, filter);
}

QString WidgetPrompter::ChooseDirectory(const QString& title, const QString& startDir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startDir);
}

void WidgetPrompter::Progress(const QString& caption, qint64 max, qint64 position)
{
    // Without the info window, progress reports are dropped.
    if (!UnvFInfo)
        return;
    max = qMax(max, qint64(0));
    // A negative max becomes 0, and the position is clamped into 0..max.
    position = qBound(qint64(0), position, max);
    // The gauge counts in int; byte totals beyond that are scaled down together with the position.
    const qint64 scale = max > std::numeric_limits<int>::max() ? max / std::numeric_limits<int>::max() + 1 : 1;
    UnvFInfo->DoProgress(nullptr, caption, int(max / scale), int(position / scale));
}

void WidgetPrompter::ProgressDone()
{
    // Does nothing when no info window exists.
    if (UnvFInfo)
        UnvFInfo->DoClose();
}
