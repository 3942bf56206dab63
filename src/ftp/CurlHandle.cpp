#include "CurlHandle.h"

#include <mutex>
#include <new>

namespace {

// libcurl's global set-up is not thread-safe and must run once before the first handle.
void InitCurl()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}

CurlHandle::CurlHandle()
{
    InitCurl();
    m_handle.reset(curl_easy_init());
    if (!m_handle)
        throw std::bad_alloc();
}

CurlMulti::CurlMulti()
{
    InitCurl();
    m_handle.reset(curl_multi_init());
    if (!m_handle)
        throw std::bad_alloc();
}
