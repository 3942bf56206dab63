#pragma once

#include <curl/curl.h>

#include <QString>

// What a failed transfer means to the user, in Polish; the library's own text goes beside it.
QString CurlReason(CURLcode code);
