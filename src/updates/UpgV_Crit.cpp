/*
 * A fixed-size dialog for an update's date and time and the info text to display. AkDatTims and
 * AkInfo carry the values in and out: Run_Modul loads them into Ed_Stamp and MmInfo and runs the
 * dialog modally. Confirming writes the editors back into them and sets Akcept. The date picker's
 * minimum, NoStamp, stands for no date and shows blank. The "Plk" button copies the date text
 * passed as pPlsDat into the picker.
 */
#include "UpgV_Crit.h"

#include "DateTimeText.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "WidgetLook.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

TUpgVFCrit* UpgVFCrit = nullptr;

namespace {

const QColor Background(0xF2, 0xF4, 0xF9);
const QColor LabelColour(0x2E, 0x4A, 0x65);
// The value that stands for "no date": the picker shows it blank.
const QDateTime NoStamp(QDate(1900, 1, 1), QTime(0, 0));

// Blanks and control characters off both ends.
QString TrimControls(const QString& s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    // Every code up to 0x20 counts, which covers blanks, tabs and line breaks.
    while (first < last && s.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 0x20)
        --last;
    return s.mid(first, last - first);
}

}

TUpgVFCrit::TUpgVFCrit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpgVFCrit"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("DANE AKTUALIZACJI KONIECZNEJ"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Segoe UI")));
    FillWith(this, Background);

    Label1 = Named<QLabel>(QStringLiteral("Label1"), QStringLiteral("Czas aktualizacji : "), this);
    Ed_Stamp = Named<QDateTimeEdit>(QStringLiteral("Ed_Stamp"), this);
    Ed_Stamp->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Ed_Stamp->setCalendarPopup(true);
    Ed_Stamp->setMinimumDateTime(NoStamp);
    Ed_Stamp->setSpecialValueText(QStringLiteral(" "));
    LMDSpeedButton1 = Named<QToolButton>(QStringLiteral("LMDSpeedButton1"), this);
    LMDSpeedButton1->setText(QStringLiteral("Plk"));
    Label2 = Named<QLabel>(QStringLiteral("Label2"), QStringLiteral("Wyświetlane Info : "), this);
    MmInfo = Named<QPlainTextEdit>(QStringLiteral("MmInfo"), this);
    MmInfo->setMinimumSize(360, 120);
    for (QLabel* l : {Label1, Label2})
        TextColour(l, LabelColour);

    B_Pn_Menu = Named<QWidget>(QStringLiteral("B_Pn_Menu"), this);
    B_SB_Anl = Named<QToolButton>(QStringLiteral("B_SB_Anl"), B_Pn_Menu);
    B_SB_Anl->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    B_SB_Anl->setToolTip(QStringLiteral("Anuluj"));
    B_SB_End = Named<QToolButton>(QStringLiteral("B_SB_End"), B_Pn_Menu);
    B_SB_End->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    B_SB_End->setToolTip(QStringLiteral("Zatwierdź"));
    auto* buttons = new QHBoxLayout(B_Pn_Menu);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(B_SB_Anl);
    buttons->addWidget(B_SB_End);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Ed_Stamp, 0, 1);
    grid->addWidget(LMDSpeedButton1, 0, 2);
    grid->addWidget(Label2, 1, 0, Qt::AlignTop);
    grid->addWidget(MmInfo, 1, 1, 1, 2);
    grid->addWidget(B_Pn_Menu, 2, 0, 1, 3);

    connect(LMDSpeedButton1, &QToolButton::clicked, this, &TUpgVFCrit::LMDSpeedButton1Click);
    connect(B_SB_Anl, &QToolButton::clicked, this, &TUpgVFCrit::B_SB_AnlClick);
    connect(B_SB_End, &QToolButton::clicked, this, &TUpgVFCrit::B_SB_EndClick);
    FormCreate();
}

void TUpgVFCrit::FormCreate()
{
    AkDatTims.clear();
    AkInfo.clear();
    // Going through whole seconds drops the milliseconds of the current time.
    Ed_Stamp->setDateTime(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()));
}

void TUpgVFCrit::Run_Modul(TOpZmn Opc, const QString& pPlsDat)
{
    Akcept = false;
    PlsDat = pPlsDat;
    const bool edit = Opc == opzEdit;
    QDateTime stamp;
    // An unreadable AkDatTims is reported and ends Run_Modul without showing the dialog.
    if (!AkDatTims.isEmpty() && !ReadStamp(AkDatTims, stamp))
        return;
    // In edit mode, an empty value leaves the editor as it was, either from FormCreate or an
    // earlier run. Otherwise the editor is cleared.
    if (!AkInfo.isEmpty())
        MmInfo->setPlainText(AkInfo);
    else if (!edit)
        MmInfo->clear();
    if (stamp.isValid())
        Ed_Stamp->setDateTime(stamp);
    else if (!edit)
        Ed_Stamp->setDateTime(NoStamp);
    // Without the confirm button, only cancel or close remain, so Akcept stays false.
    B_SB_End->setVisible(edit);
    exec();
}

bool TUpgVFCrit::ReadStamp(const QString& text, QDateTime& stamp)
{
    stamp = ParseDateTimeText(text);
    // The parsed value must be later than NoStamp, because NoStamp itself means no date.
    if (stamp.isValid() && stamp > NoStamp)
        return true;
    stamp = {};
    ShowMsg(QStringLiteral("\"") + text + QStringLiteral("\" nie jest poprawną datą i czasem !"));
    return false;
}

// The picker cannot go below its minimum NoStamp, so only that exact value counts as blank.
bool TUpgVFCrit::StampBlank() const { return Ed_Stamp->dateTime() <= NoStamp; }

void TUpgVFCrit::LMDSpeedButton1Click()
{
    QDateTime stamp;
    if (ReadStamp(PlsDat, stamp))
        Ed_Stamp->setDateTime(stamp);
}

void TUpgVFCrit::B_SB_AnlClick()
{
    Akcept = false;
    reject();
}

void TUpgVFCrit::B_SB_EndClick()
{
    Akcept = true;
    // A blank picker is stored as an empty text, which the next Run_Modul skips.
    AkDatTims = StampBlank() ? QString() : DateTimeText(Ed_Stamp->dateTime());
    AkInfo = TrimControls(MmInfo->toPlainText());
    accept();
}
