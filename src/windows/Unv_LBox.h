#pragma once

#include <QDialog>

#include <array>

class QKeyEvent;
class QListWidget;
class QToolButton;

// List picker: the caller fills it with items (optionally numbered), shows it and reads the choice.
class TUnvFLBox : public QDialog {
    Q_OBJECT

public:
    static constexpr int TbixSize = 2401;

    explicit TUnvFLBox(QWidget* parent = nullptr);

    // Removes all items and zeroes the numbers.
    void Zeruj();
    // Appends the item lnc with the number idx; items past the table keep no number.
    void Dod_Elm(const QString& lnc, int idx);
    // Replaces the items by Lst; the numbers stay as they are.
    void Laduj_LLBx(const QStringList& Lst);
    // Shows the list modally at (X, Y) with caption Cpt, sorted or not, with pAkItem selected.
    void Run_Modul(int X, int Y, const QString& Cpt, bool Sort, const QString& pAkItem);

    QListWidget* LBox1;
    QWidget* Panel1;
    QWidget* Btns_Pg;

    std::array<int, TbixSize> Tbix{};
    int pX = 0;
    int pY = 0;
    QString Capt;
    QString AItem;
    bool Akcept = false;
    QString ElmNz;
    int ElmIx = -1;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void Btns_PgButtonClick(int button);
    void LBox1DblClick();
    bool LBox1KeyDown(QKeyEvent* key);
    void acceptChoice();
    void cancelChoice();
    void addItem(const QString& text);

    // Items are paired with Tbix by the order they were added in, which sorting does not change.
    int m_added = 0;
};

extern TUnvFLBox* UnvFLBox;
