#pragma once

#include <QDateTime>
#include <QString>

// The program's date-time text: "YYYY-MM-DD hh:mm:ss", the date alone at exactly midnight.
QString DateTimeText(const QDateTime& dt);
// Reads such a text back (also "YYYY-MM-DD" alone); an invalid date-time when it is not one.
QDateTime ParseDateTimeText(const QString& text);
