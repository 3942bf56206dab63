// Stored notes (RTF, HTML or plain text): any text reads without a crash, and a note written back
// reads again to the same text, with no replacement or non-character slipped in.

#include "FuzzCheck.h"
#include "NoteText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument first;
    ReadNote(stored, first);
    const QString text = first.toPlainText();
    FUZZ_CHECK(!text.contains(QChar(0xFFFF)));
    QTextDocument again;
    ReadNote(StoredNote(first), again);
    FUZZ_CHECK(again.toPlainText() == text);
    return 0;
}
