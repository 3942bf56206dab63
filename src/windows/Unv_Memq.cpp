/*
 * Builds a text window with a monospaced, non-wrapping editor above a strip of buttons for close,
 * print, copy to clipboard and stop/start. Callers use it in one of two ways. They fill it with
 * Init_Modul and Dod_Info and then show it modally through Run_Modul, or they open it modeless on
 * top through Init_Show and keep appending lines while they work. m_noLines records whether any
 * line has been added yet, because an empty QTextDocument still counts one block; Dod_Info, ILLn
 * and printing all depend on it. Every show sets WyjW true and stores the window in SendForm and
 * its native handle in HndForm; the Stop button flips WyjW for callers to poll.
 */
#include "Unv_Memq.h"

#include "NamedWidget.h"
#include "Prompter.h"
#include "TextPrinting.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// Global instance pointer; it is null until a caller creates the window, which this file does not
// do.
TUnvFMemq* UnvFMemq = nullptr;

TUnvFMemq::TUnvFMemq(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnvFMemq"));
    // The window does not count as the last open window when the application decides whether to
    // quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("INFORMACJA "));
    FillWith(this, Qt::white);

    Mm1 = Named<QPlainTextEdit>(QStringLiteral("Mm1"), this);
    Mm1->setFrameStyle(QFrame::NoFrame);
    Mm1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Mm1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mm1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The TypeWriter hint makes Qt fall back to some monospaced family if Courier New is missing,
    // so columns of text still line up.
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(8);
    Mm1->setFont(f);

    Panel1 = Named<QWidget>(QStringLiteral("Panel1"), this);
    Panel1->setFixedHeight(41);
    FillWith(Panel1, QColor(0xF0, 0xF3, 0xF9));
    SBt_Zamk = Named<QToolButton>(QStringLiteral("SBt_Zamk"), Panel1);
    SBt_Zamk->setText(QStringLiteral("Zamknij"));
    B_SBt_Drk = Named<QToolButton>(QStringLiteral("B_SBt_Drk"), Panel1);
    B_SBt_Drk->setText(QStringLiteral("d&Rukuj"));
    Btn_Schow = Named<QPushButton>(QStringLiteral("Btn_Schow"), QStringLiteral("do Schowka"), Panel1);
    // Without this, Enter pressed in the dialog could trigger the copy button as the default
    // button.
    Btn_Schow->setAutoDefault(false);
    SBt_Stop = Named<QToolButton>(QStringLiteral("SBt_Stop"), Panel1);
    SBt_Stop->setText(QStringLiteral("Stop"));
    for (QToolButton* b : {SBt_Zamk, B_SBt_Drk, SBt_Stop}) {
        b->setAutoRaise(true);
        // The tool buttons never take focus, so the keyboard stays in the text.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(80);
    }

    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addWidget(SBt_Zamk);
    buttons->addWidget(B_SBt_Drk);
    buttons->addWidget(Btn_Schow);
    buttons->addStretch(1);
    buttons->addWidget(SBt_Stop);

    auto* text = new QHBoxLayout;
    text->setContentsMargins(12, 0, 8, 0);
    text->addWidget(Mm1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(text, 1);
    page->addWidget(Panel1);

    connect(SBt_Zamk, &QToolButton::clicked, this, &TUnvFMemq::SBt_ZamkClick);
    connect(B_SBt_Drk, &QToolButton::clicked, this, &TUnvFMemq::B_SBt_DrkClick);
    connect(Btn_Schow, &QPushButton::clicked, this, &TUnvFMemq::Btn_SchowClick);
    connect(SBt_Stop, &QToolButton::clicked, this, &TUnvFMemq::SBt_StopClick);

    resize(412, 442);
    // The window is centred once, here; Run_Modul and Init_Show only resize it, so it keeps
    // whatever position it has.
    CentreOver(this, nullptr);
}

void TUnvFMemq::clearText()
{
    Mm1->clear();
    // clear() leaves one empty block, so the flag is what tells ILLn and printing that no line
    // exists.
    m_noLines = true;
}

void TUnvFMemq::Init_Modul(const QString& Fnt, int FSiz)
{
    clearText();
    QFont f = Mm1->font();
    f.setFamily(Fnt);
    // An FSiz of 0 or below keeps the current point size; the family is always replaced.
    if (FSiz > 0)
        f.setPointSize(FSiz);
    Mm1->setFont(f);
}

void TUnvFMemq::Dod_Info(const QString& inf)
{
    // appendPlainText would swallow an empty first line; the line count must match what was added.
    QTextCursor c(Mm1->document());
    c.movePosition(QTextCursor::End);
    // The first line goes into the existing empty block and each later line opens a new one;
    // Dod_Info("") then Dod_Info("a") gives two blocks and ILLn 2.
    if (!m_noLines)
        c.insertBlock();
    c.insertText(inf);
    m_noLines = false;
}

// With no line added, blockCount would still say 1, so the result is 0 then; text the user typed
// into the editable field still counts.
int TUnvFMemq::ILLn() const { return m_noLines && Mm1->document()->isEmpty() ? 0 : Mm1->document()->blockCount(); }

void TUnvFMemq::applySize(int Wx, int Hx)
{
    // A size of 0 or below keeps that dimension; on a 412 x 442 window, (600, 0) gives 600 x 442.
    resize(Wx > 0 ? Wx : width(), Hx > 0 ? Hx : height());
}

void TUnvFMemq::setStayOnTop(bool on)
{
    // Changing window flags hides the window in Qt, so the flag is set only when it actually
    // differs.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TUnvFMemq::Run_Modul(int Wx, int Hx)
{
    applySize(Wx, Hx);
    setStayOnTop(false);
    // A window left open modeless must be shown again to become modal.
    hide();
    // exec blocks until the window is closed.
    exec();
}

void TUnvFMemq::Init_Show(int Wx, int Hx)
{
    clearText();
    applySize(Wx, Hx);
    setStayOnTop(true);
    show();
}

void TUnvFMemq::SetFore()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // Pumps pending events once, so the raise and repaint take effect before the caller returns to
    // its busy work.
    QCoreApplication::processEvents();
}

void TUnvFMemq::FormShow()
{
    WyjW = true;
    SendForm = this;
    HndForm = winId();
}

void TUnvFMemq::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TUnvFMemq::SBt_ZamkClick() { close(); }

void TUnvFMemq::SBt_StopClick()
{
    // The first click sets WyjW false and relabels the button "Start"; the next click reverses
    // both.
    WyjW = !WyjW;
    SBt_Stop->setText(WyjW ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void TUnvFMemq::Btn_SchowClick() { QGuiApplication::clipboard()->setText(Mm1->toPlainText()); }

void TUnvFMemq::B_SBt_DrkClick()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrnDlg1"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A window with no lines prints nothing, instead of one empty line.
    const QStringList lines = m_noLines ? QStringList() : Mm1->toPlainText().split(QLatin1Char('\n'));
    if (!PrintLines(printer, Mm1->font(), lines)) {
        // When printing to a file the message names the file, otherwise the printer.
        const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        prompter().ShowMsg(QStringLiteral("Nie można wydrukować na ") + target + QStringLiteral(" !"));
    }
}
