/*
 * Ties one libcurl easy handle to an object's lifetime. curl_easy_init may return null, which the
 * bool conversion reports; copying is deleted so that no handle is cleaned up twice.
 */
#pragma once

#include <curl/curl.h>

namespace gateway {

// Owns one libcurl easy handle.
class CurlHandle {
public:
    CurlHandle() : handle_(curl_easy_init()) {}
    ~CurlHandle() {
        if (handle_ != nullptr) {
            curl_easy_cleanup(handle_);
        }
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    CURL* get() const { return handle_; }

private:
    CURL* handle_;
};

} // namespace gateway
