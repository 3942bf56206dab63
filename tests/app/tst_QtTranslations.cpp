// Qt's own dialogs speak Polish once the program's start-up has installed Qt's translations.

#include "QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QDialogButtonBox english(QDialogButtonBox::Cancel);
        QCOMPARE(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        QVERIFY(InstallQtTranslations(*qApp));
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Anuluj");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("&Tak");
        QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("&Nie");
    }

    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto which = QDialogButtonBox::StandardButton(button);
        QDialogButtonBox box(which);
        QCOMPARE(box.button(which)->text(), text);
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_QtTranslations.moc"
