#pragma once

#include <QDateTime>
#include <QString>

// The program's date-time text: "YYYY-MM-DD hh:mm:ss", the date alone at exactly midnight.
QString DateTimeText(const QDateTime& dt);
// Reads such a text back, also "YYYY-MM-DD" alone and "YYYY-MM-DD hh:mm" (the text cut to the
// minute); an invalid date-time when it is not one. spec Qt::UTC reads the wall-clock value as it
// is written, for differences that no time-zone change may shift.
QDateTime ParseDateTimeText(const QString& text, Qt::TimeSpec spec = Qt::LocalTime);
