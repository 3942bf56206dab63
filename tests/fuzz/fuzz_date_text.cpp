// Date texts: a text read as a date-time is written back as one text that reads to the same
// instant, to the whole second.

#include "DateTimeText.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime read = ParseDateTimeText(text);
    if (!read.isValid())
        return 0;
    const QString written = DateTimeText(read);
    const QDateTime back = ParseDateTimeText(written);
    FUZZ_CHECK(back.isValid());
    FUZZ_CHECK(back.toSecsSinceEpoch() == read.toSecsSinceEpoch());
    FUZZ_CHECK(DateTimeText(back) == written);
    return 0;
}
