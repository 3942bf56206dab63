#pragma once

#include <curl/curl.h>

#include <memory>

// One libcurl easy handle, owned. Its connection cache keeps the control connection open between
// transfers made on the same handle; destroying the handle closes it.
class CurlHandle {
public:
    CurlHandle(); // throws std::bad_alloc when libcurl gives no handle
    CURL* get() const { return m_handle.get(); }

private:
    struct Cleanup {
        void operator()(CURL* h) const { curl_easy_cleanup(h); }
    };
    std::unique_ptr<CURL, Cleanup> m_handle;
};
