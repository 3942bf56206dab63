// File names from the catalogue: a name the install takes never leads out of its target folder.

#include "FileInstall.h"
#include "FuzzCheck.h"
#include "TextRoutines.h"

#include <QDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString naz = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (IsBlank(naz) || IsUnsafeFileName(naz))
        return 0;
    const QString folder = QStringLiteral("/kor/prog");
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + naz);
    FUZZ_CHECK(path.startsWith(folder + QLatin1Char('/')));
    FUZZ_CHECK(!path.mid(folder.size() + 1).contains(QLatin1Char('/')));
    return 0;
}
