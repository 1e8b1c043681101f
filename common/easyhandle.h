// The libcurl set-up every transfer of the programs shares, for code that drives an easy handle
// itself (the resumable document fetch) rather than through get, getToFile and head.
#pragma once

#include "common/http.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace http {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A new easy handle for url with what every transfer shares: http and https only, no redirect
// followed, no signals (transfers run on worker threads), the connect and low-speed time-outs of
// limits, and libcurl's own words for a failure written into errorText, which holds
// CURL_ERROR_SIZE bytes and outlives the transfer. Throws Error when libcurl cannot make one.
EasyHandle NewEasyHandle(const std::string &url, const Limits &limits, char *errorText);

} // namespace http
