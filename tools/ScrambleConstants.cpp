// Build-time tool: writes the header with the built-in access values in their stored form.
// Usage: kor_scramble <out.h> <key1> <key2> <server> <database> <port> <user> <password>
//                     <ftp-host> <ftp-port> <ftp-user> <ftp-password>

#include "Scrambling.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// One generated constant: its name in the header, the argv index of its plain value, and which of
// the two keys scrambles it.
struct Value {
    const char* name;
    int argument;
    int key; // 1 or 2
};

// Indexes 4 to 12 follow the output path in argv[1] and the keys in argv[2] and argv[3]; CatUser
// and FtpUser use key 2.
constexpr Value Values[] = {
    {"CatServer", 4, 1}, {"CatDatabase", 5, 1}, {"CatPort", 6, 1}, {"CatUser", 7, 2}, {"CatPassword", 8, 1},
    {"FtpHost", 9, 1},   {"FtpPort", 10, 1},    {"FtpUser", 11, 2}, {"FtpPassword", 12, 1},
};

// Builds a C string literal from the Latin-1 bytes, escaping only quotes and backslashes, so a"b
// is written as "a\"b".
QByteArray cLiteral(const QString& s)
{
    QByteArray r = "\"";
    for (const char c : s.toLatin1()) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + '"';
}

}

int main(int argc, char** argv)
{
    // 13 counts the program name, output path, two keys and nine values; a wrong count exits with
    // 2, other failures with 1.
    if (argc != 13) {
        std::fputs("usage: kor_scramble <out.h> <key1> <key2> <9 values>\n", stderr);
        return 2;
    }
    const QString keys[] = {QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3])};
    QByteArray out = "#pragma once\n\n// Generated at build time: the built-in access values in their stored form.\n"
                     "namespace AccessConstants {\n";
    out += "inline constexpr char Key1[] = " + cLiteral(keys[0]) + ";\n";
    out += "inline constexpr char Key2[] = " + cLiteral(keys[1]) + ";\n";
    for (const Value& v : Values) {
        const QString plain = QString::fromUtf8(argv[v.argument]);
        const std::optional<QString> stored = Scramble(plain, keys[v.key - 1]);
        // A value is kept only if Scramble succeeds and Descramble with the same key returns the
        // plain text, so no file is written unless every value passes.
        if (!stored || Descramble(*stored, keys[v.key - 1], true) != plain) {
            std::fprintf(stderr,
                         "kor_scramble: the value of %s cannot be stored with key %d (capitals or Polish letters "
                         "only in the first 9 characters, printable characters only; another key may help)\n",
                         v.name, v.key);
            return 1;
        }
        out += QByteArray("inline constexpr char ") + v.name + "[] = " + cLiteral(*stored) + ";\n";
    }
    out += "}\n";

    QFile file(QString::fromUtf8(argv[1]));
    // The header is written in one piece after all values pass, and a short write counts as
    // failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "kor_scramble: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
