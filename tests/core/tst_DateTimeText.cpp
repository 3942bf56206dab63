#include "DateTimeText.h"

#include <QTest>

class TestDateTimeText : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void parse_data();
    void parse();
};

void TestDateTimeText::text_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date and time") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "2024-03-05 14:07:09";
    QTest::newRow("midnight: the date alone") << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "2024-03-05";
    QTest::newRow("just after midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "2024-03-05 00:00:01";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestDateTimeText::text()
{
    QFETCH(QDateTime, dt);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeText(dt), expected);
}

void TestDateTimeText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("date and time") << "2024-03-05 14:07:09" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("date alone is midnight") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("spaces around") << " 2024-03-05 14:07:09 " << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("cut to the minute") << "2024-03-05 14:07" << QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    QTest::newRow("date of a missing file") << "1900-01-01" << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("regional format") << "05.03.2024" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("no blank before the time") << "2024-03-05T14:07:09" << QDateTime();
    QTest::newRow("letters for digits") << "abcd-03-05" << QDateTime();
    QTest::newRow("hour out of range") << "2024-03-05 24:07:09" << QDateTime();
}

void TestDateTimeText::parse()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(ParseDateTimeText(text), expected);
}

QTEST_GUILESS_MAIN(TestDateTimeText)
#include "tst_DateTimeText.moc"
