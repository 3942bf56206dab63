/*
 * Turns an exception into the Polish text shown under a failure's message: FTP, file and database
 * errors each get their own wording, with any library detail in parentheses on a line of its own;
 * other exceptions show what().
 */
#include "FailureText.h"

#include "DbError.h"
#include "FileError.h"
#include "FtpError.h"

const QString DllStepFailed = QStringLiteral("Problemy z instalacją DLL-s!");
const QString ProgramStepFailed = QStringLiteral("Problemy z instalacją Programu !");
const QString ShortcutStepFailed = QStringLiteral("Problemy z instalacją Skrótu !");

namespace {

QString WithDetail(const QString& text, const QString& detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral("\n(") + detail + u')';
}

}

QString FailureText(const std::exception& e)
{
    if (const auto* ftp = dynamic_cast<const FtpError*>(&e))
        return WithDetail(QStringLiteral("Serwer plików DLL ") + ftp->server() + QStringLiteral(":\n") + ftp->cause(),
                          ftp->detail());
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return QStringLiteral("Plik ") + file->path() + QStringLiteral(":\n") + file->cause();
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e))
        return WithDetail(QStringLiteral("Błąd katalogu programów"), db->className() + QStringLiteral(": ") + db->message());
    // what() is read as UTF-8, the encoding QString::toStdString gives, so the text of FtpError
    // and InstallError comes back intact.
    return QString::fromUtf8(e.what());
}

QString FailureMessage(const QString& message, const std::exception& e)
{
    return message + QStringLiteral("\n\n") + FailureText(e);
}
