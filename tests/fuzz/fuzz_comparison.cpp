// The monitor's comparison of a catalogue date text and a local one with their sizes: any two
// texts give one of the three marks; equal texts are the same version; a catalogue text that
// sorts lower is older whatever the sizes; the sizes can only turn a newer catalogue file into
// the same version when they agree.

#include "FuzzCheck.h"
#include "PorownajDaty.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two sizes first, then the two texts split at the first NUL.
    if (size < 8)
        return 0;
    qint32 lcsiz = 0;
    qint32 fasiz = 0;
    std::memcpy(&lcsiz, data, 4);
    std::memcpy(&fasiz, data + 4, 4);
    const QByteArray rest(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    const qsizetype cut = rest.indexOf('\0');
    const QString c = QString::fromUtf8(cut < 0 ? rest : rest.left(cut));
    const QString l = cut < 0 ? QString() : QString::fromUtf8(rest.mid(cut + 1));

    const QString mark = PorownajDaty(c, l, lcsiz, fasiz);
    FUZZ_CHECK(mark == QLatin1String("G") || mark == QLatin1String("E") || mark == QLatin1String("L"));
    if (c == l)
        FUZZ_CHECK(mark == QLatin1String("E"));
    else if (c < l)
        FUZZ_CHECK(mark == QLatin1String("L"));
    else if (lcsiz != fasiz)
        FUZZ_CHECK(mark == QLatin1String("G"));
    else
        FUZZ_CHECK(mark != QLatin1String("L"));
    return 0;
}
