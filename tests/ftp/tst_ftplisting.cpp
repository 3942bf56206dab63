/*
 * Checks ParseMlsd and ParseList, which turn the raw bytes of an FTP listing reply into FtpEntry
 * values, with the reply and the expected entries given per data row. Described turns each entry
 * into one line, so a mismatch in any field shows in the compared lists. ParseList also takes the
 * day the listing was read, which decides the year of dates that carry none.
 */
#include "FtpListing.h"

#include <QTest>

// Entries as one line each, so that a failure shows every field.
static QStringList Described(const QList<FtpEntry>& entries)
{
    QStringList out;
    for (const FtpEntry& e : entries)
        out << QStringLiteral("%1|%2|%3|%4").arg(e.name).arg(e.size).arg(e.modified.toString(Qt::ISODate), e.type);
    return out;
}

class TestFtpListing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with summer time, so that a time read as local text could fall into its gap.
        qputenv("TZ", "Europe/Warsaw");
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expected");

        // Each MLSD line is semicolon-separated facts, one space, then the name; size and modify
        // fill size and modified, and modify is read as UTC.
        QTest::newRow("file") << QByteArray("type=file;size=1234;modify=20240305140709;perm=r; kor.dll\r\n")
                              << QStringList{QStringLiteral("kor.dll|1234|2024-03-05T14:07:09Z|file")};
        // The cdir and pdir entries for the folder itself and its parent are dropped, as are bare
        // . and .. names in the next row.
        QTest::newRow("folder and parent left out")
            << QByteArray("type=cdir;modify=20240101000000; .\r\ntype=pdir;modify=20240101000000; ..\r\n"
                          "type=file;size=1;modify=20240101000000; a.dll\r\n")
            << QStringList{QStringLiteral("a.dll|1|2024-01-01T00:00:00Z|file")};
        QTest::newRow("bare dot names left out") << QByteArray(" .\r\n ..\r\n") << QStringList{};
        // The name starts after the space that follows the facts, so semicolons and spaces inside
        // it stay.
        QTest::newRow("name with spaces and semicolons")
            << QByteArray("type=file;size=5;modify=20240101000000; my lib;v2 .dll\r\n")
            << QStringList{QStringLiteral("my lib;v2 .dll|5|2024-01-01T00:00:00Z|file")};
        QTest::newRow("fraction of a second dropped")
            << QByteArray("type=file;size=2;modify=20231231235959.987; b.dll\r\n")
            << QStringList{QStringLiteral("b.dll|2|2023-12-31T23:59:59Z|file")};
        // Fact names and the type value match in any case, and the type comes back lowercase.
        QTest::newRow("facts in any case") << QByteArray("Type=File;Size=7;Modify=20240229120000; c.dll\n")
                                           << QStringList{QStringLiteral("c.dll|7|2024-02-29T12:00:00Z|file")};
        QTest::newRow("no facts") << QByteArray(" bare.dll\r\n") << QStringList{QStringLiteral("bare.dll|-1||")};
        // A fact that does not parse leaves its field unknown without dropping the entry; 2024
        // alone is too short to be a date.
        QTest::newRow("malformed size and date")
            << QByteArray("type=file;size=x1;modify=2024; d.dll\r\n") << QStringList{QStringLiteral("d.dll|-1||file")};
        QTest::newRow("negative size") << QByteArray("type=file;size=-2;modify=20240101000000; n.dll\r\n")
                                       << QStringList{QStringLiteral("n.dll|-1|2024-01-01T00:00:00Z|file")};
        // A leading plus, an empty value and a value beyond the qint64 maximum of about 9.2e18 all
        // count as no size.
        QTest::newRow("signed, empty or overflowing size")
            << QByteArray("type=file;size=+3; p.dll\r\ntype=file;size=; q.dll\r\ntype=file;size=99999999999999999999; r.dll\r\n")
            << QStringList{QStringLiteral("p.dll|-1||file"), QStringLiteral("q.dll|-1||file"), QStringLiteral("r.dll|-1||file")};
        // A folder keeps its type and date but has no size.
        QTest::newRow("sub-folder kept with its type")
            << QByteArray("type=dir;sizd=4096;modify=20240101000000; sub\r\n")
            << QStringList{QStringLiteral("sub|-1|2024-01-01T00:00:00Z|dir")};
        QTest::newRow("UTF-8 name") << QByteArray("type=file;size=3;modify=20240101000000; \xc5\x82\xc3\xb3" "d\xc5\xba.dll\r\n")
                                    << QStringList{QStringLiteral("łódź.dll|3|2024-01-01T00:00:00Z|file")};
        // 02:30 does not exist in Central Europe on that day; as UTC it is an ordinary time.
        QTest::newRow("hour skipped by local summer time")
            << QByteArray("type=file;size=1;modify=20240331023000; e.dll\r\n")
            << QStringList{QStringLiteral("e.dll|1|2024-03-31T02:30:00Z|file")};
    }

    void parse()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expected);
        QCOMPARE(Described(ParseMlsd(reply)), expected);
    }

    // LIST lines of servers without MLSD, read on 10 March 2024.
    void parseList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expected");

        // Unix lines give permissions, link count, owner, group, size, month, day, then a time or
        // a year and the name; with a time the year comes from the read day, with a year the time
        // is midnight.
        QTest::newRow("unix file, time") << QByteArray("-rw-r--r--    1 ftp      ftp          1234 Mar 05 14:07 kor.dll\r\n")
                                         << QStringList{QStringLiteral("kor.dll|1234|2024-03-05T14:07:00Z|file")};
        QTest::newRow("unix file, year") << QByteArray("-rw-r--r--    1 0        0               1 Jan 02  2020 old.dll\r\n")
                                         << QStringList{QStringLiteral("old.dll|1|2020-01-02T00:00:00Z|file")};
        // Without a year the date is the latest one not after today: December lies in the year before.
        QTest::newRow("unix, time in last year's December")
            << QByteArray("-rw-r--r-- 1 ftp ftp 7 Dec 31 23:59 dec.dll\n")
            << QStringList{QStringLiteral("dec.dll|7|2023-12-31T23:59:00Z|file")};
        // 11 March is one day after the read day yet stays in 2024 rather than moving back a year.
        QTest::newRow("unix, tomorrow is a clock ahead")
            << QByteArray("-rw-r--r-- 1 ftp ftp 7 Mar 11 01:00 ahead.dll\n")
            << QStringList{QStringLiteral("ahead.dll|7|2024-03-11T01:00:00Z|file")};
        // The name begins after the single space that follows the time, so its own leading blank
        // and the date-like words in it are kept.
        QTest::newRow("unix, name with blanks and a date in it")
            << QByteArray("-rw-r--r-- 1 ftp ftp 5 Mar 05 14:07  my lib 12 Jan 01 2020 x.dll\r\n")
            << QStringList{QStringLiteral(" my lib 12 Jan 01 2020 x.dll|5|2024-03-05T14:07:00Z|file")};
        // With the group column missing, the number before the month is still taken as the size:
        // 99 here, with 1000 as the owner.
        QTest::newRow("unix, no group, numeric owner")
            << QByteArray("-rw-r--r-- 1 1000 99 Feb 29 08:00 leap.dll\n")
            << QStringList{QStringLiteral("leap.dll|99|2024-02-29T08:00:00Z|file")};
        // A link keeps only its name before the arrow, with no size or date; a folder keeps its
        // date but not the listed 4096.
        QTest::newRow("unix symlink and folder")
            << QByteArray("lrwxrwxrwx 1 ftp ftp 5 Mar 05 14:07 link.dll -> a.dll\r\n"
                          "drwxr-xr-x 2 ftp ftp 4096 Mar 05 14:07 sub dir\r\n")
            << QStringList{QStringLiteral("link.dll|-1||link"), QStringLiteral("sub dir|-1|2024-03-05T14:07:00Z|dir")};
        // The total line, the dot entries and a line that fits no format give no entries.
        QTest::newRow("unix total line, dot entries and noise skipped")
            << QByteArray("total 8\r\ndrwxr-xr-x 2 ftp ftp 4096 Mar 05 14:07 .\r\n"
                          "drwxr-xr-x 3 ftp ftp 4096 Mar 05 14:07 ..\r\nnot a listing line\r\n")
            << QStringList{};
        // DOS lines give month-day-year, a 12-hour time with AM or PM, then a size or <DIR>;
        // 02:07PM reads as 14:07 and 12:30AM as 00:30.
        QTest::newRow("dos file and folder")
            << QByteArray("03-05-24  02:07PM                 1234 kor.dll\r\n"
                          "03-05-24  12:30AM       <DIR>          sub\r\n")
            << QStringList{QStringLiteral("kor.dll|1234|2024-03-05T14:07:00Z|file"),
                           QStringLiteral("sub|-1|2024-03-05T00:30:00Z|dir")};
        // A 24-hour time is accepted too, the two-digit year 98 means 1998 while 24 means 2024,
        // and 12:00PM is noon.
        QTest::newRow("dos four-digit year, 24-hour clock, last century, name with blanks")
            << QByteArray("12-31-2023  23:59  10 a b.dll\r\n01-02-98  12:00PM  3 noon.dll\r\n")
            << QStringList{QStringLiteral("a b.dll|10|2023-12-31T23:59:00Z|file"),
                           QStringLiteral("noon.dll|3|1998-01-02T12:00:00Z|file")};
        // February 30 and 13:00PM are not valid, so the date is left empty while name and size are
        // kept.
        QTest::newRow("dos impossible date and time")
            << QByteArray("02-30-24  01:00AM  1 feb.dll\r\n03-05-24  13:00PM  1 pm.dll\r\n")
            << QStringList{QStringLiteral("feb.dll|1||file"), QStringLiteral("pm.dll|1||file")};
    }

    void parseList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expected);
        // The fixed read day makes the year rules give the same result whenever the test runs.
        QCOMPARE(Described(ParseList(reply, QDate(2024, 3, 10))), expected);
    }
};

QTEST_GUILESS_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
