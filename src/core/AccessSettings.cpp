#include "AccessSettings.h"

#include "AccessConstants.h"
#include "Scrambling.h"

#include <QUrl>

namespace {

QString Plain(const char* stored, const char* key)
{
    return Descramble(QString::fromLatin1(stored), QString::fromLatin1(key), true);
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

// Each part the ftp URL names replaces the value in access; a text that is no ftp URL changes nothing.
void ApplyFtpUrl(const QString& text, FtpAccess& access)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
        return;
    if (!url.host().isEmpty())
        access.host = url.host(QUrl::FullyDecoded);
    if (url.port() > 0)
        access.port = url.port();
    if (!url.userName().isEmpty())
        access.user = url.userName(QUrl::FullyDecoded);
    if (!url.password().isEmpty())
        access.password = url.password(QUrl::FullyDecoded);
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

FtpAccess FtpAccessSettings()
{
    FtpAccess a = BuiltInFtpAccess();
    const QString env = qEnvironmentVariable("KOR5100_FTP");
    if (!env.trimmed().isEmpty())
        ApplyFtpUrl(env, a);
    return a;
}
