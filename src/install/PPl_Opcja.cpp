/*
 * Shows the modal dialog that declares a new option. Each show refills the firm and system lists
 * from QZbr_ and resets the edits. Picking a firm or system fills its symbols from the catalogue,
 * and "Zastosuj" passes the typed texts to DeclareOption, closing only when nothing is refused.
 * All database access goes through QZbr_ on UnvFDM's connection.
 */
#include "PPl_Opcja.h"

#include "ConsoleEditSql.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "OptionEdits.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "Unv_DM.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

TPplFOpcja* PplFOpcja = nullptr;

namespace {

// Turns every typed letter into a capital, as the dialog's symbol and name edits do.
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;
    // Accepts every input, upper-casing it in place as the user types.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit* upperEdit(const QString& name, QWidget* parent, bool centred)
{
    auto* edit = Named<QLineEdit>(name, parent);
    edit->setValidator(new UpperCase(edit));
    if (centred)
        edit->setAlignment(Qt::AlignCenter);
    return edit;
}

void fillList(QComboBox* box, Dataset& query, const QString& sql, const QString& field)
{
    // Selection and edit text are cleared, so the list opens with nothing chosen. It stays empty
    // when the query yields no rows.
    box->clear();
    if (OpenSql(query, sql) > 0) {
        for (query.first(); !query.eof(); query.next())
            box->addItem(FieldStr(query, field));
    }
    query.close();
    box->setCurrentIndex(-1);
    box->clearEditText();
}

}

TPplFOpcja::TPplFOpcja(QWidget* parent)
    : QDialog(parent), QZbr_(UnvFDM ? &UnvFDM->ZConN : nullptr, QStringLiteral("QZbr_"))
{
    setObjectName(QStringLiteral("PplFOpcja"));
    // Closing this dialog never ends the application, even when it is the last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("PplFOpcja"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    GroupBox1 = Named<QGroupBox>(QStringLiteral("GroupBox1"), QStringLiteral(" Opcja Systemu  "), this);
    QFont italic = GroupBox1->font();
    italic.setItalic(true);
    GroupBox1->setFont(italic);
    QPalette title = GroupBox1->palette();
    title.setColor(QPalette::WindowText, title.color(QPalette::Highlight));
    GroupBox1->setPalette(title);

    CBx_Firma = Named<QComboBox>(QStringLiteral("CBx_Firma"), GroupBox1);
    CBx_Firma->setEditable(true);
    CBx_Firma->setInsertPolicy(QComboBox::NoInsert);
    Ed_SmbFir = upperEdit(QStringLiteral("Ed_SmbFir"), GroupBox1, true);
    CBx_Syst = Named<QComboBox>(QStringLiteral("CBx_Syst"), GroupBox1);
    CBx_Syst->setEditable(true);
    CBx_Syst->setInsertPolicy(QComboBox::NoInsert);
    // Only the system combo gets the validator; firm names keep the case in which they are typed.
    CBx_Syst->lineEdit()->setValidator(new UpperCase(CBx_Syst));
    Ed_SmbSys = upperEdit(QStringLiteral("Ed_SmbSys"), GroupBox1, true);
    Ed_Wyr = upperEdit(QStringLiteral("Ed_Wyr"), GroupBox1, true);
    Ed_Opcja = upperEdit(QStringLiteral("Ed_Opcja"), GroupBox1, false);
    Ed_SmbOpc = upperEdit(QStringLiteral("Ed_SmbOpc"), GroupBox1, true);

    auto* form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("Firma : "), CBx_Firma);
    form->addRow(QStringLiteral("SmbF : "), Ed_SmbFir);
    form->addRow(QStringLiteral("System : "), CBx_Syst);
    form->addRow(QStringLiteral("SmbS : "), Ed_SmbSys);
    form->addRow(QStringLiteral("Wyróżn.: "), Ed_Wyr);
    form->addRow(QStringLiteral("Opcja : "), Ed_Opcja);
    form->addRow(QStringLiteral("SmbO : "), Ed_SmbOpc);

    SBt_Zast = Named<QToolButton>(QStringLiteral("SBt_Zast"), this);
    SBt_Zast->setText(QStringLiteral("Zastosuj"));
    SBt_Wyj = Named<QToolButton>(QStringLiteral("SBt_Wyj"), this);
    SBt_Wyj->setText(QStringLiteral("Wyjdź"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBt_Zast);
    buttons->addWidget(SBt_Wyj);
    auto* page = new QVBoxLayout(this);
    page->addWidget(GroupBox1);
    page->addLayout(buttons);
    // The size is fixed at the layout's hint and is at least 360 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

    // Activated fires on the user's choice only, not when the list is refilled.
    connect(CBx_Firma, &QComboBox::activated, this, &TPplFOpcja::CBx_FirmaSelect);
    connect(CBx_Syst, &QComboBox::activated, this, &TPplFOpcja::CBx_SystSelect);
    connect(SBt_Zast, &QToolButton::clicked, this, &TPplFOpcja::SBt_ZastClick);
    connect(SBt_Wyj, &QToolButton::clicked, this, &TPplFOpcja::SBt_WyjClick);
}

void TPplFOpcja::Run_Modul() { exec(); }

void TPplFOpcja::showEvent(QShowEvent* e)
{
    // Spontaneous show events, such as a window restore, do not reset what the user has typed.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TPplFOpcja::FormShow()
{
    fillList(CBx_Firma, QZbr_, ConsoleEditSql::DistinctFirms(), QStringLiteral("firm"));
    fillList(CBx_Syst, QZbr_, ConsoleEditSql::DistinctSystems(), QStringLiteral("syst"));
    for (QLineEdit* e : {Ed_SmbFir, Ed_SmbSys, Ed_Wyr})
        e->clear();
    // Each show preselects the option name "STANDARD" with the symbol "STD".
    Ed_Opcja->setText(QStringLiteral("STANDARD"));
    Ed_SmbOpc->setText(QStringLiteral("STD"));
}

void TPplFOpcja::CBx_FirmaSelect()
{
    // Looks up the symbol by the list entry at the picked index, not by the edit text.
    if (OpenSql(QZbr_, ConsoleEditSql::FirmSymbol(), {CBx_Firma->itemText(CBx_Firma->currentIndex())}) > 0)
        Ed_SmbFir->setText(FieldStr(QZbr_, QStringLiteral("firsmb")));
    QZbr_.close();
}

void TPplFOpcja::CBx_SystSelect()
{
    // The system as the list holds it: the edit shows it in capitals.
    const QString picked = CBx_Syst->itemText(CBx_Syst->currentIndex());
    if (OpenSql(QZbr_, ConsoleEditSql::SystemSymbols(), {picked}) > 0) {
        Ed_SmbSys->setText(FieldStr(QZbr_, QStringLiteral("syssmb")));
        Ed_Wyr->setText(FieldStr(QZbr_, QStringLiteral("wyr")));
    }
    QZbr_.close();
}

void TPplFOpcja::SBt_ZastClick()
{
    // The combos give their current text, typed or picked from the list.
    const OptionTexts texts{CBx_Firma->currentText(), Ed_SmbFir->text(), CBx_Syst->currentText(), Ed_SmbSys->text(),
                            Ed_Opcja->text(),         Ed_SmbOpc->text(), Ed_Wyr->text()};
    QString refused;
    try {
        refused = DeclareOption(UnvFDM->ZConN, texts);
    } catch (const EDatabaseError& e) {
        ReportDbError(e);
        // The database error is reported first, and then this message refuses the declaration like
        // any other.
        refused = QStringLiteral("Bład zapisu w bazie");
    }
    // On a refusal, the message is shown and the dialog stays open for correction; accept runs
    // only when DeclareOption returned empty.
    if (ReportIf(!refused.isEmpty(), refused, NoSignal, Prompter::Information, true))
        return;
    accept();
}

void TPplFOpcja::SBt_WyjClick() { reject(); }
