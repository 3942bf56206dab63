// Hand-built statements: the brace rewrite leaves every quoted text and identifier as the server
// reads it (checked with a reading of the server's rules written apart from the rewrite). It is not
// idempotent and need not be: a placeholder's first occurrence may lie inside a malformed one.

#include "BraceToCoalesce.h"
#include "FuzzCheck.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// The quoted texts and identifiers of sql, quotes included, in order: '...' with '' for a quote,
// E'...' also with backslash escapes, "..." with "" for a quote. An unclosed one runs to the end.
QStringList QuotedParts(const QString& sql)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c != u'\'' && c != u'"') {
            ++i;
            continue;
        }
        const bool escapes = c == u'\'' && i > 0 && (sql.at(i - 1) == u'E' || sql.at(i - 1) == u'e')
                             && (i < 2 || !IsWordCharacter(sql.at(i - 2)));
        const qsizetype start = i++;
        while (i < sql.size()) {
            if (escapes && sql.at(i) == u'\\') {
                i += 2;
            } else if (sql.at(i) == c) {
                if (i + 1 < sql.size() && sql.at(i + 1) == c) {
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            } else {
                ++i;
            }
        }
        parts << sql.mid(start, std::min(i, sql.size()) - start);
    }
    return parts;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString once = BraceToCoalesce(sql);
    qsizetype from = 0;
    for (const QString& part : QuotedParts(sql)) {
        const qsizetype at = once.indexOf(part, from);
        FUZZ_CHECK(at >= 0);
        from = at + part.size();
    }
    return 0;
}
