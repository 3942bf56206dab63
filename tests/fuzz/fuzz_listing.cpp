// Folder listings from a server, MLSD and LIST alike: any reply parses, sizes are "none" (-1) or a
// real size, names are single lines other than "." and "..", dates whole seconds in UTC.

#include "FtpListing.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const FtpEntry& e : ParseMlsd(reply) + ParseList(reply, QDate(2024, 3, 5))) {
        FUZZ_CHECK(e.size == -1 || e.size >= 0);
        FUZZ_CHECK(!e.name.isEmpty() && e.name != QLatin1String(".") && e.name != QLatin1String(".."));
        FUZZ_CHECK(!e.name.contains(QLatin1Char('\n')) && !e.name.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!e.modified.isValid() || (e.modified.timeSpec() == Qt::UTC && e.modified.time().msec() == 0));
    }
    return 0;
}
