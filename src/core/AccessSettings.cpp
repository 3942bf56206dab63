#include "AccessSettings.h"

#include "AccessConstants.h"
#include "Scrambling.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

QString Plain(const char* stored, const char* key)
{
    return Descramble(QString::fromLatin1(stored), QString::fromLatin1(key), true);
}

bool IsSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f') || c == QLatin1Char('\v'); }

void SetParam(ConnParams& params, const QString& key, const QString& value)
{
    for (auto& p : params) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    params.append({key, value});
}

bool ParseUri(const QString& text, ConnParams& params, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        if (error)
            *error = QStringLiteral("KOR5100_CATALOGUE: malformed connection URI");
        return false;
    }
    ConnParams out;
    if (!url.host().isEmpty())
        SetParam(out, QStringLiteral("host"), url.host(QUrl::FullyDecoded));
    if (url.port() != -1)
        SetParam(out, QStringLiteral("port"), QString::number(url.port()));
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (!path.isEmpty())
        SetParam(out, QStringLiteral("dbname"), path);
    if (!url.userName().isEmpty())
        SetParam(out, QStringLiteral("user"), url.userName(QUrl::FullyDecoded));
    if (!url.password().isEmpty())
        SetParam(out, QStringLiteral("password"), url.password(QUrl::FullyDecoded));
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        SetParam(out, item.first, item.second);
    params = out;
    return true;
}

// libpq's keyword/value form: key = value pairs separated by white space; a value is either a run
// of non-blank characters or a text in single quotes; a backslash takes the next character as is.
bool ParseKeywordValue(const QString& text, ConnParams& params, QString* error)
{
    ConnParams out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("KOR5100_CATALOGUE: ") + why;
        return false;
    };
    while (true) {
        while (i < n && IsSpace(text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString key;
        while (i < n && text.at(i) != QLatin1Char('=') && !IsSpace(text.at(i)))
            key += text.at(i++);
        while (i < n && IsSpace(text.at(i)))
            ++i;
        if (i >= n || text.at(i) != QLatin1Char('='))
            return fail(QStringLiteral("missing \"=\" after keyword \"%1\"").arg(key));
        ++i;
        while (i < n && IsSpace(text.at(i)))
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\')) {
                    if (i < n)
                        value += text.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return fail(QStringLiteral("unterminated quoted value of \"%1\"").arg(key));
        } else {
            while (i < n && !IsSpace(text.at(i))) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\')) {
                    if (i < n)
                        value += text.at(i++);
                } else {
                    value += c;
                }
            }
        }
        if (key.isEmpty())
            return fail(QStringLiteral("empty keyword"));
        SetParam(out, key, value);
    }
    params = out;
    return true;
}

}

ConnParams BuiltInCatalogueParams()
{
    using namespace AccessConstants;
    return {
        {QStringLiteral("host"), Plain(CatServer, Key1)},
        {QStringLiteral("dbname"), Plain(CatDatabase, Key1)},
        {QStringLiteral("port"), Plain(CatPort, Key1)},
        {QStringLiteral("user"), Plain(CatUser, Key2)},
        {QStringLiteral("password"), Plain(CatPassword, Key1)},
    };
}

bool ParseConnString(const QString& text, ConnParams& params, QString* error)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://")))
        return ParseUri(t, params, error);
    return ParseKeywordValue(t, params, error);
}

ConnParams MergeConnParams(const ConnParams& base, const ConnParams& overrides)
{
    ConnParams merged = base;
    for (const auto& o : overrides)
        SetParam(merged, o.first, o.second);
    ConnParams out;
    for (const auto& p : merged) {
        if (!p.second.isEmpty())
            out.append(p);
    }
    return out;
}

ConnParams CatalogueParams(QString* error)
{
    ConnParams overrides;
    const QString env = qEnvironmentVariable("KOR5100_CATALOGUE");
    if (!env.trimmed().isEmpty()) {
        QString why;
        if (!ParseConnString(env, overrides, &why)) {
            overrides.clear();
            if (error)
                *error = why;
        }
    }
    return MergeConnParams(BuiltInCatalogueParams(), overrides);
}

QString ConnString(const ConnParams& params)
{
    QStringList parts;
    for (const auto& p : params) {
        QString v = p.second;
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts << p.first + QLatin1String("='") + v + QLatin1Char('\'');
    }
    return parts.join(QLatin1Char(' '));
}

QString SafeDescription(const ConnParams& params)
{
    static const QStringList shown = {
        QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"), QStringLiteral("dbname"),
        QStringLiteral("user"), QStringLiteral("sslmode"), QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"),
    };
    QStringList parts;
    for (const auto& p : params) {
        if (shown.contains(p.first))
            parts << p.first + QLatin1Char('=') + p.second;
    }
    return parts.join(QLatin1Char(' '));
}

QString ParamValue(const ConnParams& params, const QString& key)
{
    for (const auto& p : params) {
        if (p.first == key)
            return p.second;
    }
    return {};
}

FtpAccess BuiltInFtpAccess()
{
    using namespace AccessConstants;
    FtpAccess a;
    a.host = Plain(FtpHost, Key1);
    bool ok = false;
    const int port = Plain(FtpPort, Key1).trimmed().toInt(&ok);
    a.port = ok && port > 0 ? port : 21;
    a.user = Plain(FtpUser, Key2);
    a.password = Plain(FtpPassword, Key1);
    return a;
}

bool ApplyFtpUrl(const QString& text, FtpAccess& access)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
        return false;
    if (!url.host().isEmpty())
        access.host = url.host(QUrl::FullyDecoded);
    if (url.port() > 0)
        access.port = url.port();
    if (!url.userName().isEmpty())
        access.user = url.userName(QUrl::FullyDecoded);
    if (!url.password().isEmpty())
        access.password = url.password(QUrl::FullyDecoded);
    return true;
}

FtpAccess FtpAccessSettings()
{
    FtpAccess a = BuiltInFtpAccess();
    const QString env = qEnvironmentVariable("KOR5100_FTP");
    if (!env.trimmed().isEmpty())
        ApplyFtpUrl(env, a);
    return a;
}
