/*
 * Runs TUnvFZKat modally on folders made inside a temporary directory, using WhenModal to read the
 * folder the dialog opens at and to accept or leave it. After Run_Modul, Akcept tells whether the
 * dialog was accepted and NKat holds the chosen folder. startFolder and leaving accept once first,
 * so the dialog has a last folder to fall back on or to forget.
 */
#include "ModalDriver.h"
#include "Unv_ZKat.h"

#include <QDir>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

// The directory chooser: where it starts, what accepting returns, and every way of leaving it.
class TestZKat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startFolder_data();
    void startFolder();
    void leaving_data();
    void leaving();
    void acceptsTheFolderChosenInTheList();

private:
    // Shows the chooser with Run_Modul(katS) and accepts it untouched; returns what it opened at.
    QString acceptAt(TUnvFZKat& w, const QString& katS);

    // Removed with its contents when the test object is destroyed; the second folder's name holds
    // a space.
    QTemporaryDir m_root;
    QString m_first;
    QString m_second;
};

void TestZKat::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_first = m_root.filePath(QStringLiteral("pierwszy"));
    m_second = m_root.filePath(QStringLiteral("drugi katalog"));
    QVERIFY(QDir().mkpath(m_first) && QDir().mkpath(m_second));
}

QString TestZKat::acceptAt(TUnvFZKat& w, const QString& katS)
{
    QString openedAt;
    WhenModal<TUnvFZKat>([&](TUnvFZKat* d) {
        openedAt = d->Directory();
        // B_SB_End is the accepting button; the folder the dialog opened at is read before it is
        // pressed.
        QTest::mouseClick(d->B_SB_End, Qt::LeftButton);
    });
    w.Run_Modul(katS);
    return openedAt;
}

void TestZKat::startFolder_data()
{
    QTest::addColumn<QString>("katS");
    QTest::addColumn<bool>("startsThere");
    QTest::newRow("existing folder") << QStringLiteral("drugi katalog") << true;
    QTest::newRow("empty keeps the last folder") << QString() << false;
    QTest::newRow("spaces keep the last folder") << QStringLiteral("   ") << false;
    // Every row but the first must fall back to the folder accepted before, including a string of
    // three NUL characters and the name of a plain file.
    QTest::newRow("NUL characters keep the last folder") << QString(3, QChar(0)) << false;
    QTest::newRow("missing folder keeps the last folder") << QStringLiteral("nie ma takiego") << false;
    QTest::newRow("a file keeps the last folder") << QStringLiteral("plik.txt") << false;
}

void TestZKat::startFolder()
{
    QFETCH(QString, katS);
    QFETCH(bool, startsThere);
    // The file is created anew for each row, so the plik.txt row names an existing entry that is
    // not a folder.
    QFile file(m_root.filePath(QStringLiteral("plik.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Names of the table that stand for entries of the test folder become full paths.
    if (!katS.trimmed().isEmpty() && katS.at(0) != QChar(0))
        katS = m_root.filePath(katS);

    TUnvFZKat w;
    QCOMPARE(acceptAt(w, m_first), m_first);
    QVERIFY(w.Akcept);

    const QString expected = startsThere ? katS : m_first;
    QCOMPARE(acceptAt(w, katS), expected);
    QVERIFY(w.Akcept);
    QCOMPARE(w.NKat, expected);
}

void TestZKat::leaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << QStringLiteral("B_SB_Anl");
    QTest::newRow("title-bar close") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void TestZKat::leaving()
{
    QFETCH(QString, how);
    TUnvFZKat w;
    acceptAt(w, m_first);
    QVERIFY(w.Akcept);

    WhenModal<TUnvFZKat>([&](TUnvFZKat* d) {
        if (how == QLatin1String("B_SB_Anl"))
            QTest::mouseClick(d->B_SB_Anl, Qt::LeftButton);
        else if (how == QLatin1String("close"))
            d->close();
        else
            QTest::keyClick(d->DirLBx1, Qt::Key_Escape);
    });
    w.Run_Modul(m_second);
    // Each way of leaving clears Akcept and NKat, even though the earlier run was accepted.
    QVERIFY(!w.Akcept);
    QVERIFY(w.NKat.isEmpty());
}

void TestZKat::acceptsTheFolderChosenInTheList()
{
    TUnvFZKat w;
    WhenModal<TUnvFZKat>([&](TUnvFZKat* d) {
        auto* model = qobject_cast<QFileSystemModel*>(d->DirLBx1->model());
        // Picking a folder in the tree before accepting overrides the start folder, and NKat comes
        // back as an absolute path.
        d->DirLBx1->setCurrentIndex(model->index(m_second));
        QTest::mouseClick(d->B_SB_End, Qt::LeftButton);
    });
    w.Run_Modul(m_first);
    QVERIFY(w.Akcept);
    QCOMPARE(w.NKat, m_second);
    QCOMPARE(QFileInfo(w.NKat).isAbsolute(), true);
}

QTEST_MAIN(TestZKat)
#include "tst_ZKat.moc"
