// Connection texts from the environment: any catalogue string is read by libpq's parser or refused
// with the catalogue's error, never more; any FTP URL leaves a usable port.

#include "AccessSettings.h"
#include "DbError.h"
#include "FuzzCheck.h"
#include "PgConnection.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        for (const auto& [key, value] : PgConnection::parseConnectionString(text))
            FUZZ_CHECK(!key.isEmpty());
    } catch (const EDatabaseError& e) {
        FUZZ_CHECK(e.className() == QLatin1String("EPgError"));
    }
    qputenv("KOR5100_FTP", text.toUtf8());
    const FtpAccess access = FtpAccessSettings();
    FUZZ_CHECK(access.port > 0 && access.port <= 65535);
    return 0;
}
