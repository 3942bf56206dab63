#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QToolButton;
class QTreeView;

// Directory chooser "Zmień katalog"; it keeps the last directory it showed between uses.
class TUnvFZKat : public QDialog {
    Q_OBJECT

public:
    explicit TUnvFZKat(QWidget* parent = nullptr);

    // Starts at katS when it names an existing directory, otherwise where it was; shows modally.
    void Run_Modul(const QString& katS);
    // The directory list's current directory, a full path.
    QString Directory() const { return m_dir; }

    QComboBox* DriveComboBox1;
    QTreeView* DirLBx1;
    QToolButton* B_SB_Anl;
    QToolButton* B_SB_End;

    bool Akcept = false;
    QString NKat;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void FormActivate();
    void B_SB_AnlClick();
    void B_SB_EndClick();
    void DriveComboBox1Change(int index);
    void DirLBx1Change(const QModelIndex& current);
    void setDirectory(const QString& path);
    void showDrive(const QString& path);

    QFileSystemModel* m_model;
    QString m_dir;
};

extern TUnvFZKat* UnvFZKat;
