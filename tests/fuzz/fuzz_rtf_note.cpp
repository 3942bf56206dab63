// Stored notes (RTF, HTML or plain text): any text reads without a crash, and a note written back
// reads again to the same text, with no replacement or non-character slipped in.

#include "FuzzCheck.h"
#include "NoteText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>

namespace {

// The text as a note can carry it: the writer leaves out the ASCII control characters but tabs and
// line breaks.
QString Carried(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    return text;
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A catalogue text column holds no NUL: no stored note has one.
    const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)).remove(QChar(0));
    QTextDocument first;
    ReadNote(stored, first);
    const QString text = first.toPlainText();
    FUZZ_CHECK(!text.contains(QChar(0xFFFF)));
    QTextDocument again;
    ReadNote(StoredNote(first), again);
    FUZZ_CHECK(again.toPlainText() == Carried(text));
    return 0;
}
