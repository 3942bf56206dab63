/*
 * Builds the widgets of the console's option pages: a navigator of post and cancel tool buttons,
 * and a notes page with a rich-text editor below a text-only toolbar. Each format toggle builds a
 * character format holding just its own property and merges it into the selection, while
 * showFormat, run on every format or cursor change, sets the toggles back from the format at the
 * cursor. Stored notes pass through ReadNote and StoredNote, and the document's modified flag
 * tells whether the note changed since setNote.
 */
#include "Sys_PPlkNotes.h"

#include "NoteText.h"

#include <QAction>
#include <QActionGroup>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TNavigator::TNavigator(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    postButton = new QToolButton(this);
    // Each button's object name is the navigator's name with a suffix, so the buttons of two
    // navigators stay distinct.
    postButton->setObjectName(name + QStringLiteral("_Post"));
    postButton->setText(QStringLiteral("\u2713"));
    postButton->setToolTip(QStringLiteral("Zapisz"));
    cancelButton = new QToolButton(this);
    cancelButton->setObjectName(name + QStringLiteral("_Cancel"));
    cancelButton->setText(QStringLiteral("\u2717"));
    cancelButton->setToolTip(QStringLiteral("Anuluj"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(postButton);
    layout->addWidget(cancelButton);
}

TNotePage::TNotePage(const QString& editorName, const QString& navigatorName, QWidget* parent) : QWidget(parent)
{
    editor = new QTextEdit(this);
    editor->setObjectName(editorName);
    // Tab types a tab into the note instead of moving the focus.
    editor->setTabChangesFocus(false);

    navigator = new TNavigator(navigatorName, this);

    auto* top = new QHBoxLayout;
    // The toolbar takes the row's spare width, which leaves the navigator at the right.
    top->addWidget(makeToolBar(), 1);
    top->addWidget(navigator);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->addLayout(top);
    page->addWidget(editor, 1);

    // Both signals are used, so the toggles follow the cursor even when moving it does not change
    // the current format.
    connect(editor, &QTextEdit::currentCharFormatChanged, this, &TNotePage::showFormat);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &TNotePage::showFormat);
}

QWidget* TNotePage::makeToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(editor->objectName() + QStringLiteral("_Tools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    bar->addAction(QStringLiteral("Drukuj"), this, &TNotePage::printNote);
    bar->addSeparator();
    QAction* undo = bar->addAction(QStringLiteral("Cofnij"), editor, &QTextEdit::undo);
    QAction* redo = bar->addAction(QStringLiteral("Ponów"), editor, &QTextEdit::redo);
    // Undo and redo start disabled; the two connections keep them in step with what the editor can
    // undo or redo.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(editor, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(editor, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Font..."), this, &TNotePage::chooseFont);
    bar->addSeparator();

    // Each toggle is checkable, and triggered hands its new checked state to apply.
    auto toggle = [&](const QString& text, const std::function<void(bool)>& apply) {
        QAction* a = bar->addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, apply);
        return a;
    };
    m_bold = toggle(QStringLiteral("B"), [this](bool on) {
        // Unchecking sets Normal weight, not whatever weight the text had before.
        mergeFormat([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    m_italic = toggle(QStringLiteral("I"), [this](bool on) {
        mergeFormat([on](QTextCharFormat& f) { f.setFontItalic(on); });
    });
    m_underline = toggle(QStringLiteral("U"), [this](bool on) {
        mergeFormat([on](QTextCharFormat& f) { f.setFontUnderline(on); });
    });
    bar->addSeparator();

    auto* script = new QActionGroup(bar);
    // At most one of subscript and superscript is checked, and both may be off; checking one only
    // unchecks the other, but its format already replaces the other's alignment.
    script->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_subscript = toggle(QStringLiteral("x\u2082"), [this](bool on) {
        mergeFormat([on](QTextCharFormat& f) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        });
    });
    m_superscript = toggle(QStringLiteral("x\u00B2"), [this](bool on) {
        mergeFormat([on](QTextCharFormat& f) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        });
    });
    script->addAction(m_subscript);
    script->addAction(m_superscript);
    bar->addSeparator();

    auto* lists = new QActionGroup(bar);
    // Bullets and numbers exclude each other in the same way, and both may be off.
    lists->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_bullets = toggle(QStringLiteral("\u2022"), [this](bool on) { setList(on, QTextListFormat::ListDisc); });
    m_numbers = toggle(QStringLiteral("1)"), [this](bool on) { setList(on, QTextListFormat::ListDecimal); });
    lists->addAction(m_bullets);
    lists->addAction(m_numbers);
    return bar;
}

void TNotePage::setNote(const QString& stored)
{
    ReadNote(stored, *editor->document());
    // Cleared after loading, so isModified reports only the user's edits.
    editor->document()->setModified(false);
}

QString TNotePage::note() const { return StoredNote(*editor->document()); }

bool TNotePage::isModified() const { return editor->document()->isModified(); }

void TNotePage::printNote()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Prints only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        editor->print(&printer);
}

void TNotePage::chooseFont()
{
    bool ok = false;
    // The dialog opens on the font at the cursor; a cancel changes nothing.
    const QFont font = QFontDialog::getFont(&ok, editor->currentCharFormat().font(), this);
    if (ok)
        mergeFormat([&font](QTextCharFormat& f) { f.setFont(font); });
}

void TNotePage::mergeFormat(const std::function<void(QTextCharFormat&)>& change)
{
    // The fresh format holds only the changed property, so merging it keeps the selection's other
    // properties; focus goes back to the editor after the toolbar click.
    QTextCharFormat format;
    change(format);
    editor->mergeCurrentCharFormat(format);
    editor->setFocus();
}

void TNotePage::setList(bool on, int style)
{
    QTextCursor cursor = editor->textCursor();
    // One edit block, so a single undo reverts the whole list change.
    cursor.beginEditBlock();
    if (on) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::Style(style));
        // Decimal items get no prefix and a ")" suffix, numbered as 1), 2), 3).
        if (style == QTextListFormat::ListDecimal) {
            list.setNumberPrefix(QString());
            list.setNumberSuffix(QStringLiteral(")"));
        }
        list.setIndent(1);
        cursor.createList(list);
    } else if (QTextList* current = cursor.currentList()) {
        current->remove(cursor.block());
        QTextBlockFormat block = cursor.blockFormat();
        block.setIndent(0);
        cursor.setBlockFormat(block);
    }
    cursor.endEditBlock();
    editor->setFocus();
}

void TNotePage::showFormat()
{
    const QTextCharFormat f = editor->currentCharFormat();
    // Heavier weights than Bold also show as bold.
    m_bold->setChecked(f.fontWeight() >= QFont::Bold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    m_subscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    m_superscript->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    const QTextList* list = editor->textCursor().currentList();
    m_bullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    m_numbers->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
}
