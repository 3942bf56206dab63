#include "RowSet.h"

#include "DateTimeText.h"
#include "DbError.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

const QDate kZeroDate(1899, 12, 30);

[[noreturn]] void conversionError(const QString& text, const QString& what)
{
    throw EDatabaseError(QStringLiteral("EDatabaseError"),
                         QStringLiteral("'%1' is not a valid %2 value").arg(text, what));
}

int typeId(const QVariant& v)
{
    return v.metaType().id();
}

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
    if (text.size() > 10 && text.at(10) == u'T')
        text[10] = u' ';
    if (text.endsWith(u'Z'))
        text.chop(1);
    const qsizetype dot = text.indexOf(u'.');
    if (dot > 0) {
        QString frac = text.mid(dot + 1);
        frac = frac.left(3);
        while (frac.size() < 3)
            frac += u'0';
        text = text.left(dot) + u'.' + frac;
    }
    static const char* formats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                                    "yyyy-MM-dd"};
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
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
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1")
        return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0" || t.isEmpty())
        return false;
    ok = false;
    return false;
}

QString toText(const QVariant& v, FieldType type)
{
    if (!v.isValid())
        return {};
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isFloatType(id))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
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

qint64 toInt64(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isIntegerType(id))
        return v.toLongLong();
    if (isFloatType(id))
        return qint64(std::trunc(v.toDouble()));
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString text = id == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.trimmed().toDouble(&ok); // numeric text "12.00"
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        conversionError(text, QStringLiteral("integer"));
    }
    conversionError(toText(v, FieldType::Unknown), QStringLiteral("integer"));
}

double toDouble(const QVariant& v)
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
    conversionError(toText(v, FieldType::Unknown), QStringLiteral("floating point"));
}

bool toBool(const QVariant& v)
{
    if (!v.isValid())
        return false;
    const int id = typeId(v);
    if (id == QMetaType::Bool)
        return v.toBool();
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
    conversionError(toText(v, FieldType::Unknown), QStringLiteral("Boolean"));
}

QDateTime toDateTime(const QVariant& v)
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
    return {};
}

QByteArray toBytes(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (typeId(v) == QMetaType::QByteArray)
        return v.toByteArray();
    return toText(v, FieldType::Unknown).toUtf8();
}

// The value stored for a field of this type; throws EDatabaseError when it cannot be converted.
QVariant coerce(FieldType type, const QVariant& v)
{
    if (!v.isValid() || typeId(v) == QMetaType::Nullptr)
        return {};
    if (type != FieldType::Text && type != FieldType::Bytes && type != FieldType::Unknown
        && typeId(v) == QMetaType::QString && v.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case FieldType::Unknown:
        return v;
    case FieldType::Boolean:
        return QVariant(toBool(v));
    case FieldType::Int32: {
        const qint64 n = toInt64(v);
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                 QStringLiteral("%1 is not a valid value for a 32-bit integer field").arg(n));
        return QVariant(qint32(n));
    }
    case FieldType::Int64:
        return QVariant(qint64(toInt64(v)));
    case FieldType::Double:
        return QVariant(toDouble(v));
    case FieldType::Numeric: {
        const int id = typeId(v);
        if (id == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            bool ok = false;
            t.toDouble(&ok);
            if (!ok && !t.isEmpty() && t.compare(u"NaN", Qt::CaseInsensitive) != 0)
                conversionError(t, QStringLiteral("numeric"));
            if (t.isEmpty())
                return {};
            return QVariant(t);
        }
        if (isIntegerType(id))
            return QVariant(QString::number(v.toLongLong()));
        if (id == QMetaType::Bool)
            return QVariant(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        return QVariant(QString::number(toDouble(v), 'g', QLocale::FloatingPointShortest));
    }
    case FieldType::Text:
        return QVariant(toText(v, FieldType::Unknown));
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        QDateTime dt = toDateTime(v);
        if (!dt.isValid()) {
            const QString text = toText(v, FieldType::Unknown);
            if (text.trimmed().isEmpty())
                return {};
            conversionError(text, QStringLiteral("date and time"));
        }
        if (type == FieldType::Date)
            dt = QDateTime(dt.date(), QTime(0, 0));
        else if (type == FieldType::Time)
            dt = QDateTime(kZeroDate, dt.time());
        return QVariant(dt);
    }
    case FieldType::Bytes:
        return QVariant(toBytes(v));
    }
    return v;
}

// -1, 0, 1; NULL first.
int compareValues(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const bool na = !a.isValid(), nb = !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const int ia = typeId(a), ib = typeId(b);
    if ((isIntegerType(ia) || ia == QMetaType::Bool) && (isIntegerType(ib) || ib == QMetaType::Bool)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if ((isIntegerType(ia) || isFloatType(ia)) && (isIntegerType(ib) || isFloatType(ib))) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ia == QMetaType::QDateTime && ib == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ia == QMetaType::QByteArray && ib == QMetaType::QByteArray) {
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = QString::compare(toText(a, FieldType::Unknown), toText(b, FieldType::Unknown), cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

QVariant convertFieldValue(FieldType type, const QVariant& value)
{
    return coerce(type, value);
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Int32: return QStringLiteral("Int32");
    case FieldType::Int64: return QStringLiteral("Int64");
    case FieldType::Double: return QStringLiteral("Double");
    case FieldType::Numeric: return QStringLiteral("Numeric");
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Bytes: return QStringLiteral("Bytes");
    }
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------- Field

const QString& Field::name() const { return m_set->m_fields.at(m_index).name; }
FieldType Field::type() const { return m_set->m_fields.at(m_index).type; }
const FieldDef& Field::def() const { return m_set->m_fields.at(m_index); }

bool Field::isNull() const
{
    const QVariant* c = m_set->currentCell(m_index);
    return !c || !c->isValid();
}

QVariant Field::value() const
{
    const QVariant* c = m_set->currentCell(m_index);
    return c ? *c : QVariant();
}

QString Field::asString() const { return toText(value(), type()); }
int Field::asInteger() const { return int(toInt64(value())); }
qint64 Field::asLargeInt() const { return toInt64(value()); }
bool Field::asBoolean() const { return toBool(value()); }
double Field::asFloat() const { return toDouble(value()); }
QDateTime Field::asDateTime() const { return toDateTime(value()); }
QByteArray Field::asBytes() const { return toBytes(value()); }

void Field::setValue(const QVariant& v)
{
    QVariant stored;
    try {
        stored = coerce(type(), v);
    } catch (const EDatabaseError& e) {
        m_set->fail(QStringLiteral("Field '%1': %2").arg(name(), e.message()));
    }
    m_set->cell(m_index) = stored;
    m_set->m_changed[m_index] = true;
}

// ---------------------------------------------------------------- RowSet

RowSet::RowSet(QString name) : m_name(std::move(name)) {}
RowSet::~RowSet() = default;

void RowSet::fail(const QString& text) const
{
    throw EDatabaseError(QStringLiteral("EDatabaseError"), m_name + QStringLiteral(": ") + text);
}

int RowSet::findField(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field RowSet::fieldByName(const QString& fieldName)
{
    const int i = isOpen() ? findField(fieldName) : -1;
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    return Field(this, i);
}

Field RowSet::field(int index)
{
    if (!isOpen() || index < 0 || index >= m_fields.size())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

int RowSet::currentRowIndex() const
{
    return (isOpen() && m_pos >= 0 && m_pos < m_order.size()) ? m_order.at(m_pos) : -1;
}

const QVariant* RowSet::currentCell(int index) const
{
    const int r = currentRowIndex();
    if (r < 0 || index < 0 || index >= m_rows.at(r).size())
        return nullptr;
    return &m_rows.at(r).at(index);
}

QVariant& RowSet::cell(int index)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    return m_rows[currentRowIndex()][index];
}

int RowSet::recNo() const
{
    return currentRowIndex() < 0 ? 0 : m_pos + 1;
}

void RowSet::openWith(QList<FieldDef> fields, QList<Row> rows)
{
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    for (Row& r : m_rows)
        r.resize(m_fields.size());
    m_order.clear();
    m_pos = -1;
    m_state = DataSetState::Browse;
    m_changed.clear();
    m_oldRow.clear();
    m_index.clear();
    if (!m_indexFieldNames.isEmpty()) {
        try {
            setIndexFieldNames(m_indexFieldNames);
        } catch (const EDatabaseError&) {
            m_index.clear(); // the index names fields this row set does not have: fetch order
        }
    }
    rebuildOrder(-1);
    m_pos = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.isEmpty();
}

void RowSet::closeRows()
{
    m_state = DataSetState::Inactive;
    m_rows.clear();
    m_order.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    m_changed.clear();
    m_oldRow.clear();
}

void RowSet::writeRow(Row&, const QList<bool>&, bool, const Row&) {}
void RowSet::removeRow(const Row&) {}

void RowSet::checkBrowse()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

void RowSet::setCurrentOrderPos(int pos)
{
    m_pos = m_order.isEmpty() ? -1 : std::clamp(pos, 0, int(m_order.size()) - 1);
}

void RowSet::first()
{
    checkBrowse();
    setCurrentOrderPos(0);
    m_bof = true;
    m_eof = m_order.isEmpty();
}

void RowSet::last()
{
    checkBrowse();
    setCurrentOrderPos(int(m_order.size()) - 1);
    m_eof = true;
    m_bof = m_order.isEmpty();
}

void RowSet::next()
{
    checkBrowse();
    if (m_pos + 1 < m_order.size()) {
        ++m_pos;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
        m_bof = m_order.isEmpty();
    }
}

void RowSet::prior()
{
    checkBrowse();
    if (m_pos > 0) {
        --m_pos;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        m_eof = m_order.isEmpty();
    }
}

void RowSet::setRecNo(int recNo)
{
    checkBrowse();
    setCurrentOrderPos(recNo - 1);
    m_bof = m_eof = m_order.isEmpty();
}

bool RowSet::locate(const QString& fieldName, const QVariant& value, Qt::CaseSensitivity cs)
{
    checkBrowse();
    const int f = findField(fieldName);
    if (f < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    QVariant wanted;
    try {
        wanted = coerce(m_fields.at(f).type, value);
    } catch (const EDatabaseError&) {
        return false; // a value the field cannot hold matches no row
    }
    if (!wanted.isValid() && value.isValid() && m_fields.at(f).type != FieldType::Text)
        return false;
    for (int pos = 0; pos < m_order.size(); ++pos) {
        const QVariant& v = m_rows.at(m_order.at(pos)).at(f);
        if (v.isValid() != wanted.isValid())
            continue;
        if (!v.isValid() || compareValues(v, wanted, cs) == 0) {
            m_pos = pos;
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void RowSet::setIndexFieldNames(const QString& fields)
{
    QList<QPair<int, bool>> index;
    for (const QString& part : fields.split(u';', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        bool descending = false;
        const qsizetype colon = name.indexOf(u':');
        if (colon >= 0) {
            descending = name.mid(colon + 1).trimmed().startsWith(u'D', Qt::CaseInsensitive);
            name = name.left(colon).trimmed();
        }
        if (name.isEmpty())
            continue;
        const int f = findField(name);
        if (f < 0) {
            if (!isOpen() && m_fields.isEmpty()) { // fields come with the open: checked then
                m_indexFieldNames = fields;
                return;
            }
            fail(QStringLiteral("Field '%1' not found").arg(name));
        }
        index.append({f, descending});
    }
    if (isOpen())
        checkBrowse();
    m_indexFieldNames = fields;
    m_index = index;
    if (isOpen()) {
        const int keep = currentRowIndex();
        rebuildOrder(keep);
    }
}

bool RowSet::lessRow(int a, int b) const
{
    for (const auto& [f, descending] : m_index) {
        const int c = compareValues(m_rows.at(a).at(f), m_rows.at(b).at(f));
        if (c != 0)
            return descending ? c > 0 : c < 0;
    }
    return false;
}

void RowSet::rebuildOrder(int keepRow)
{
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (!m_index.isEmpty())
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return lessRow(a, b); });
    if (keepRow >= 0) {
        const qsizetype pos = m_order.indexOf(keepRow);
        m_pos = pos < 0 ? (m_order.isEmpty() ? -1 : 0) : int(pos);
    }
}

void RowSet::edit()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (currentRowIndex() < 0) {
        append();
        return;
    }
    m_oldRow = m_rows.at(currentRowIndex());
    m_changed = QList<bool>(m_fields.size(), false);
    m_state = DataSetState::Edit;
}

void RowSet::append()
{
    checkBrowse();
    m_oldRow = Row(m_fields.size());
    m_oldRow.append(QVariant(m_pos)); // remembers the row to return to on cancel
    m_rows.append(Row(m_fields.size()));
    m_order.append(int(m_rows.size()) - 1);
    m_pos = int(m_order.size()) - 1;
    m_bof = m_eof = false;
    m_changed = QList<bool>(m_fields.size(), false);
    m_state = DataSetState::Insert;
}

void RowSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const int r = currentRowIndex();
    const bool inserted = m_state == DataSetState::Insert;
    Row row = m_rows.at(r);
    const Row old = inserted ? Row(m_fields.size()) : m_oldRow;
    writeRow(row, m_changed, inserted, old); // may throw: the state stays as it was
    m_rows[r] = row;
    m_state = DataSetState::Browse;
    m_changed.clear();
    m_oldRow.clear();
    if (!m_index.isEmpty())
        rebuildOrder(r);
}

void RowSet::cancel()
{
    if (m_state == DataSetState::Edit) {
        m_rows[currentRowIndex()] = m_oldRow;
    } else if (m_state == DataSetState::Insert) {
        const int r = currentRowIndex();
        const int back = m_oldRow.size() > m_fields.size() ? m_oldRow.last().toInt() : 0;
        m_rows.removeAt(r);
        m_order.removeAt(m_pos);
        for (int& o : m_order)
            if (o > r)
                --o;
        setCurrentOrderPos(back);
        m_bof = m_eof = m_order.isEmpty();
    } else {
        return;
    }
    m_state = DataSetState::Browse;
    m_changed.clear();
    m_oldRow.clear();
}

void RowSet::deleteRecord()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    const int r = currentRowIndex();
    if (r < 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    removeRow(m_rows.at(r)); // may throw: nothing changes
    m_rows.removeAt(r);
    m_order.removeAt(m_pos);
    for (int& o : m_order)
        if (o > r)
            --o;
    setCurrentOrderPos(m_pos);
    m_eof = m_order.isEmpty();
    m_bof = m_order.isEmpty();
}
