#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

// The navigator of the console's option pages: post and cancel of the option row.
class TNavigator : public QWidget {
    Q_OBJECT

public:
    explicit TNavigator(const QString& name, QWidget* parent = nullptr);

    QToolButton* postButton;
    QToolButton* cancelButton;
};

// A notes page of the console (" Opis ", "ToDo "): a rich-text editor with its formatting toolbar
// and a navigator of two buttons, post and cancel. Notes are stored as RTF; an HTML or plain-text
// note of an earlier console is shown too and stored as RTF once edited.
class TNotePage : public QWidget {
    Q_OBJECT

public:
    TNotePage(const QString& editorName, const QString& navigatorName, QWidget* parent = nullptr);

    // Shows a stored note; the editor is then unmodified.
    void setNote(const QString& stored);
    // The note as it is stored: RTF.
    QString note() const;
    bool isModified() const;

    QTextEdit* editor;
    TNavigator* navigator;

private:
    QWidget* makeToolBar();
    void printNote();
    void chooseFont();
    void mergeFormat(const std::function<void(QTextCharFormat&)>& change);
    void setList(bool on, int style);
    void showFormat();

    QAction* m_bold;
    QAction* m_italic;
    QAction* m_underline;
    QAction* m_subscript;
    QAction* m_superscript;
    QAction* m_bullets;
    QAction* m_numbers;
};
