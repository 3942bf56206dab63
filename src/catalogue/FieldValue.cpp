/*
 * Converts and reads field values by switching on the QVariant's type id. convertFieldValue
 * dispatches on the target FieldType and delegates to the fieldValue* readers. Those readers
 * accept bools, any integer or floating type, text and byte arrays, and route failures through
 * conversionError. Date-time text goes through parseDateText, which tries the program's own forms
 * before Qt's format parser. fieldValueText is the shared fallback that error messages and
 * compareFieldValues use for types they do not handle directly.
 */
#include "FieldValue.h"

#include "DateTimeText.h"
#include "DbError.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const QDate kZeroDate(1899, 12, 30);

// Being [[noreturn]] lets the readers end with this call in place of a return.
[[noreturn]] void conversionError(const QString& text, const QString& what)
{
    throw EDatabaseError(QStringLiteral("EDatabaseError"),
                         QStringLiteral("'%1' is not a valid %2 value").arg(text, what));
}

int typeId(const QVariant& v)
{
    return v.metaType().id();
}

// Bool is left out, so each caller decides whether it counts as a number.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Text of a date-time as SQLite and other stores write it: "YYYY-MM-DD[ hh:mm[:ss[.f...]]]",
// also with "T"; local wall clock.
QDateTime parseDateText(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // The program's own forms first, without the general parser: a store reads many of them.
    QDate date;
    QTime time;
    // Only this path places the result in WorkstationZone(). The Qt formats below keep
    // QDateTime::fromString's default local time.
    if (ReadDateTimeParts(text, date, time))
        return QDateTime(date, time, WorkstationZone());
    // An ISO form such as yyyy-MM-ddThh:mm gets a space in place of the T so the formats below
    // match.
    if (text.size() > 10 && text.at(10) == u'T')
        text[10] = u' ';
    // A trailing Z is dropped, not converted, so the clock value is read as local.
    if (text.endsWith(u'Z'))
        text.chop(1);
    const qsizetype dot = text.indexOf(u'.');
    // The fraction is cut or zero-padded to the three digits that zzz needs: ".5" becomes ".500"
    // and ".123456" becomes ".123".
    if (dot > 0) {
        QString frac = text.mid(dot + 1);
        frac = frac.left(3);
        while (frac.size() < 3)
            frac += u'0';
        text = text.left(dot) + u'.' + frac;
    }
    static const char* formats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                                    "yyyy-MM-dd"};
    // The longest format is tried first, and the first one that parses wins.
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // A time alone lands on kZeroDate, the date Time fields carry.
    for (const char* f : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return QDateTime(kZeroDate, t);
    }
    return {};
}

bool parseBool(const QString& text, bool& ok)
{
    const QString t = text.trimmed().toLower();
    ok = true;
    // Matching is done on the trimmed lowercase text, and an empty text reads as false rather than
    // failing.
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1")
        return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0" || t.isEmpty())
        return false;
    ok = false;
    return false;
}

} // namespace

QString fieldValueText(const QVariant& v, FieldType type)
{
    if (!v.isValid())
        return {};
    const int id = typeId(v);
    // Bool is tested before the numeric types, so it reads as True or False rather than 1 or 0.
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // The shortest round-trip form, so 0.1 gives "0.1".
    if (isFloatType(id))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        // For a Time field the kZeroDate date part is dropped.
        if (type == FieldType::Time)
            return dt.time().toString(QStringLiteral("hh:mm:ss"));
        return DateTimeText(dt);
    }
    if (id == QMetaType::QDate)
        return DateTimeText(v.toDate().startOfDay());
    if (id == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    if (id == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qint64 fieldValueInt(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isIntegerType(id))
        return v.toLongLong();
    // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (isFloatType(id))
        return qint64(std::trunc(v.toDouble()));
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString text = id == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
        bool ok = false;
        // Integer text is tried first, so large values keep digits a double would lose.
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.trimmed().toDouble(&ok); // numeric text "12.00"
        // Accepted only when finite, whole and inside the qint64 range: "12.00" gives 12, while
        // "12.5" and "1e30" throw.
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        conversionError(text, QStringLiteral("integer"));
    }
    // Any other type, such as a date, throws with its text reading in the message.
    conversionError(fieldValueText(v, FieldType::Unknown), QStringLiteral("integer"));
}

double fieldValueFloat(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isIntegerType(id) || isFloatType(id))
        return v.toDouble();
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString text = id == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok)
            return d;
        conversionError(text, QStringLiteral("floating point"));
    }
    conversionError(fieldValueText(v, FieldType::Unknown), QStringLiteral("floating point"));
}

bool fieldValueBool(const QVariant& v)
{
    if (!v.isValid())
        return false;
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool();
    // Any non-zero number reads as true.
    if (isIntegerType(id))
        return v.toLongLong() != 0;
    if (isFloatType(id))
        return v.toDouble() != 0;
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString text = id == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
        bool ok = false;
        const bool b = parseBool(text, ok);
        if (!ok)
            conversionError(text, QStringLiteral("Boolean"));
        return b;
    }
    conversionError(fieldValueText(v, FieldType::Unknown), QStringLiteral("Boolean"));
}

QDateTime fieldValueDateTime(const QVariant& v)
{
    if (!v.isValid())
        return {};
    const int id = typeId(v);
    if (id == QMetaType::QDateTime)
        return v.toDateTime();
    if (id == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (id == QMetaType::QTime)
        return QDateTime(kZeroDate, v.toTime());
    if (id == QMetaType::QString)
        return parseDateText(v.toString());
    if (id == QMetaType::QByteArray)
        return parseDateText(QString::fromUtf8(v.toByteArray()));
    // Any other type, such as a number, reads as an invalid date-time instead of throwing.
    return {};
}

QByteArray fieldValueBytes(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (typeId(v) == QMetaType::QByteArray)
        return v.toByteArray();
    // Other values become the UTF-8 of their text reading, so the integer 42 gives the bytes "42".
    return fieldValueText(v, FieldType::Unknown).toUtf8();
}

QVariant convertFieldValue(FieldType type, const QVariant& v)
{
    // A QVariant holding nullptr is treated like an invalid one.
    if (!v.isValid() || typeId(v) == QMetaType::Nullptr)
        return {};
    // Whitespace-only text clears a typed field: "  " set on an Int32 field stores NULL instead of
    // throwing.
    if (type != FieldType::Text && type != FieldType::Bytes && type != FieldType::Unknown
        && typeId(v) == QMetaType::QString && v.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case FieldType::Unknown:
        return v;
    case FieldType::Boolean:
        return QVariant(fieldValueBool(v));
    case FieldType::Int32: {
        const qint64 n = fieldValueInt(v);
        // The range is checked on the 64-bit reading: 3000000000 throws, while -5 is stored as
        // qint32.
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                 QStringLiteral("%1 is not a valid value for a 32-bit integer field").arg(n));
        return QVariant(qint32(n));
    }
    case FieldType::Int64:
        return QVariant(qint64(fieldValueInt(v)));
    case FieldType::Double:
        return QVariant(fieldValueFloat(v));
    case FieldType::Numeric: {
        const int id = typeId(v);
        if (id == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            bool ok = false;
            // The parse only validates. The trimmed text itself is stored, so exact decimals are
            // never rounded through double, and "NaN" is let through by name.
            t.toDouble(&ok);
            if (!ok && !t.isEmpty() && t.compare(u"NaN", Qt::CaseInsensitive) != 0)
                conversionError(t, QStringLiteral("numeric"));
            if (t.isEmpty())
                return {};
            return QVariant(t);
        }
        // Integers and bools become decimal text. Anything else goes through fieldValueFloat in
        // shortest form, so the double 0.1 stores "0.1".
        if (isIntegerType(id))
            return QVariant(QString::number(v.toLongLong()));
        if (id == QMetaType::Bool)
            return QVariant(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        return QVariant(QString::number(fieldValueFloat(v), 'g', QLocale::FloatingPointShortest));
    }
    case FieldType::Text:
        return QVariant(fieldValueText(v, FieldType::Unknown));
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        QDateTime dt = fieldValueDateTime(v);
        // An unreadable value throws unless its text is blank: the integer 5 gives "'5' is not a
        // valid date and time value".
        if (!dt.isValid()) {
            const QString text = fieldValueText(v, FieldType::Unknown);
            if (text.trimmed().isEmpty())
                return {};
            conversionError(text, QStringLiteral("date and time"));
        }
        // All three types are read as a full date-time and then cut: Date keeps midnight of its
        // date, Time keeps its clock on kZeroDate.
        if (type == FieldType::Date)
            dt = QDateTime(dt.date(), QTime(0, 0));
        else if (type == FieldType::Time)
            dt = QDateTime(kZeroDate, dt.time());
        return QVariant(dt);
    }
    case FieldType::Bytes:
        return QVariant(fieldValueBytes(v));
    }
    return v;
}

int compareFieldValues(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    // NULL sorts before any value, and two NULLs are equal.
    const bool na = !a.isValid(), nb = !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const int ia = typeId(a), ib = typeId(b);
    // Integers and bools compare as qint64, keeping exact order for large values. As soon as
    // either side is floating, both sides go through double below.
    if ((isIntegerType(ia) || ia == QMetaType::Bool) && (isIntegerType(ib) || ib == QMetaType::Bool)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if ((isIntegerType(ia) || isFloatType(ia)) && (isIntegerType(ib) || isFloatType(ib))) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Both sides must be QDateTime. A QDate or QTime against one falls through to the text
    // comparison.
    if (ia == QMetaType::QDateTime && ib == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ia == QMetaType::QByteArray && ib == QMetaType::QByteArray) {
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Mixed kinds compare by text, so the integer 10 against the text "9" gives -1, since "10"
    // sorts before "9".
    const int c = QString::compare(fieldValueText(a, FieldType::Unknown), fieldValueText(b, FieldType::Unknown), cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
