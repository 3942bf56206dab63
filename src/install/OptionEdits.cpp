/*
 * Validates and writes new option declarations and deletes options. DeclareOption refuses blanks
 * and overlong texts without touching the database, then checks for duplicates and inserts under
 * the declarations lock in one transaction. DeleteOption locks the option, refuses while file rows
 * remain, and commits only on deletion.
 */
#include "OptionEdits.h"

#include "CatalogueWidths.h"
#include "ConsoleEditSql.h"
#include "DbConnection.h"
#include "TextRoutines.h"
#include "Transaction.h"

#include <tuple>

namespace {

// Upper case by Unicode's rules, whatever the server's locale makes of Upper().
QString folded(const QVariant& v) { return v.toString().toUpper(); }

// Fields are checked in the order listed, and only the first one that is too wide is named.
QString tooWide(const OptionTexts& t)
{
    const QList<std::tuple<const QString&, int, const char*>> fields = {
        {t.firm, CatalogueWidths::firm, "Firma"},   {t.firsmb, CatalogueWidths::firsmb, "SmbF"},
        {t.syst, CatalogueWidths::syst, "System"},  {t.syssmb, CatalogueWidths::syssmb, "SmbS"},
        {t.wyr, CatalogueWidths::wyr, "Wyróżn."},   {t.opcja, CatalogueWidths::opcja, "Opcja"},
        {t.opcsmb, CatalogueWidths::opcsmb, "SmbO"}};
    for (const auto& [text, width, label] : fields) {
        if (text.size() > width)
            return QString::fromUtf8(label) + QStringLiteral(" : najwyżej %1 znaków !").arg(width);
    }
    return {};
}

}

QString OptionHasFilesText() { return QStringLiteral("Należy wcześniej usunąc pliki programu !"); }

QString DeclareOption(DbConnection& connection, const OptionTexts& t)
{
    // Wyr may stay blank; only the three pairs of names and symbols are required.
    if (IsBlank(t.firm) || IsBlank(t.firsmb))
        return QStringLiteral("Brak danych Firmy !");
    if (IsBlank(t.syst) || IsBlank(t.syssmb))
        return QStringLiteral("Brak danych Systemu !");
    if (IsBlank(t.opcja) || IsBlank(t.opcsmb))
        return QStringLiteral("Brak danych Opcji");
    if (const QString wide = tooWide(t); !wide.isEmpty())
        return wide;

    Transaction tx(connection);
    // The duplicate check and the insert both run under this lock, inside one transaction.
    connection.query(ConsoleEditSql::LockDeclarations());
    const QueryResult declared = connection.query(ConsoleEditSql::DeclaredOptions());
    // The inputs and the stored values are upper-cased by the same QString rule before they are
    // compared.
    const QString firm = t.firm.toUpper(), syst = t.syst.toUpper(), opcja = t.opcja.toUpper();
    const QString firsmb = t.firsmb.toUpper(), syssmb = t.syssmb.toUpper(), opcsmb = t.opcsmb.toUpper();
    for (const Row& r : declared.rows) {
        // Either all three names or all three symbols matching refuses, even if the other triple
        // differs.
        const bool sameNames = folded(r.value(0)) == firm && folded(r.value(1)) == syst && folded(r.value(2)) == opcja;
        const bool sameSymbols =
            folded(r.value(3)) == firsmb && folded(r.value(4)) == syssmb && folded(r.value(5)) == opcsmb;
        if (sameNames || sameSymbols)
            return QStringLiteral("Opcja jest już zadeklarowana !");
    }
    connection.execute(ConsoleEditSql::InsertOption(), {t.firm, t.firsmb, t.syst, t.syssmb, t.opcja, t.opcsmb, t.wyr});
    tx.commit();
    return {};
}

OptionDeletion DeleteOption(DbConnection& connection, int optionId)
{
    Transaction tx(connection);
    if (connection.query(ConsoleEditSql::LockOption(), {optionId}).rows.isEmpty())
        return OptionDeletion::Gone;
    // Any row at all means files remain; returning here leaves the transaction uncommitted.
    if (!connection.query(ConsoleEditSql::OptionHasFiles(), {optionId}).rows.isEmpty())
        return OptionDeletion::HasFiles;
    connection.execute(ConsoleEditSql::DeleteOption(), {optionId});
    tx.commit();
    return OptionDeletion::Deleted;
}
