#include "CurlHandle.h"

#include <mutex>
#include <new>

CurlHandle::CurlHandle()
{
    // libcurl's global set-up is not thread-safe and must run once before the first handle.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_handle.reset(curl_easy_init());
    if (!m_handle)
        throw std::bad_alloc();
}
