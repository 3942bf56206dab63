/*
 * Maps libcurl result codes to Polish messages for the user, grouping codes that call for the same
 * reading; every other code, CURLE_OK included, gives the generic transfer-error text.
 */
#include "CurlReason.h"

QString CurlReason(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("nieznana nazwa serwera");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("serwer nie przyjmuje połączeń");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("serwer nie odpowiada w wyznaczonym czasie");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("serwer odmówił logowania");
    // The message does not tell a denied access from a missing file.
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("brak pliku lub katalogu na serwerze albo brak dostępu");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("serwer przerwał przesyłanie lub odpowiedział niezrozumiale");
    // Failures of the data connection and of sending or receiving all read as a broken connection.
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("połączenie z serwerem zostało przerwane");
    default:
        return QStringLiteral("błąd przesyłania");
    }
}
