#pragma once

// Field values: the types a field of a row set holds, the conversion of any value into a field's
// type (the rules of Field::setValue and of rows read from the databases), and the readings of a
// stored value as text, number, truth value, date-time or bytes (Field::asString...). A NULL is
// an invalid QVariant throughout.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Type of a field as the layer reads and writes it.
enum class FieldType {
    Unknown,  // stored as delivered (SQLite column without declared type and no value yet)
    Boolean,  // bool
    Int32,    // qint32 (int2, int4; SQLite INT/INTEGER declared columns read as Int64)
    Int64,    // qint64 (int8, oid; SQLite integers)
    Double,   // double (float4, float8; SQLite REAL)
    Numeric,  // PostgreSQL numeric: held as its exact decimal text (QString); asFloat converts
    Text,     // QString (text, varchar, bpchar, char, name, json, unknown types)
    Date,     // QDate held as QDateTime at midnight
    Time,     // QTime held as QDateTime on 1899-12-30 (the design's zero date)
    DateTime, // QDateTime, local time, no time zone ("timestamp without time zone")
    Bytes,    // QByteArray (bytea, SQLite BLOB)
};

// A value converted to what a field of this type stores (the rules of Field::setValue); throws
// EDatabaseError when it cannot be converted. An invalid QVariant stays NULL; an empty text is
// NULL for every type but Text and Bytes.
QVariant convertFieldValue(FieldType type, const QVariant& value);

// The readings of a stored value: a NULL reads as the empty text, 0, false, an invalid date-time
// or no bytes; a text that is no number (no truth value) throws EDatabaseError, one that is no
// date-time reads as an invalid one. fieldValueText gives dates as the program's date-time text
// and the value of a Time field as the time alone.
QString fieldValueText(const QVariant& v, FieldType type);
qint64 fieldValueInt(const QVariant& v);
double fieldValueFloat(const QVariant& v);
bool fieldValueBool(const QVariant& v);
QDateTime fieldValueDateTime(const QVariant& v);
QByteArray fieldValueBytes(const QVariant& v);

// -1, 0 or 1 as a is before, equal to or after b: numbers by value, date-times by time, bytes by
// bytes, anything else by its text (in cs); NULL first.
int compareFieldValues(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
