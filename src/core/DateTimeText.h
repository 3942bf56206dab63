#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The workstation's zone, read once: a wall-clock value made in it finds its offset in the zone's
// cached transitions, where a plain local time asks the C library, which may read the zone file
// again for every value. For code that makes many date-times (rows, file dates).
const QTimeZone& WorkstationZone();

// The program's date-time text: "YYYY-MM-DD hh:mm:ss", the date alone at exactly midnight.
QString DateTimeText(const QDateTime& dt);
// Reads such a text back, also "YYYY-MM-DD" alone and "YYYY-MM-DD hh:mm" (the text cut to the
// minute); an invalid date-time when it is not one. clock Qt::UTC reads the wall-clock value as it
// is written, for differences that no time-zone change may shift.
QDateTime ParseDateTimeText(const QString& text, Qt::TimeSpec clock = Qt::LocalTime);
// The date and time of such a text exactly as written (no blanks around); false when it is none.
bool ReadDateTimeParts(QStringView text, QDate& date, QTime& time);
