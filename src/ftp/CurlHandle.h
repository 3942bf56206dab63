#pragma once

#include <curl/curl.h>

#include <memory>

// One libcurl easy handle, owned.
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

// One libcurl multi handle, owned. Its connection cache keeps a control connection open between
// the transfers run through it; destroying it closes the connection.
class CurlMulti {
public:
    CurlMulti(); // throws std::bad_alloc when libcurl gives no handle
    CURLM* get() const { return m_handle.get(); }

private:
    struct Cleanup {
        void operator()(CURLM* h) const { curl_multi_cleanup(h); }
    };
    std::unique_ptr<CURLM, Cleanup> m_handle;
};
