// HTTP request/response over libcurl for small JSON exchanges: one POST with
// headers, the whole answer kept in memory up to a size cap.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

struct HttpLimits {
    long connectMs = 15000;         // connect time-out (name resolution included)
    long totalMs = 120000;          // the whole exchange must end within this
    long stallSeconds = 60;         // fails when fewer than minBytesPerSecond move over this long
    long minBytesPerSecond = 1024;
    std::size_t maxResponseBytes = 8u * 1024u * 1024u;  // a longer body fails
};

struct HttpPost {
    std::string url;                                          // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers; // name, value
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string caFile;  // native path of a CA bundle trusted besides the system store; "" for none
    HttpLimits limits;
};

struct HttpResponse {
    long status = 0;            // the final HTTP status code
    std::string contentType;    // "" when the server sent none
    std::string body;
};

// Sends the POST and waits for the whole answer. Certificates are always
// verified; redirects are not followed (a 3xx comes back as the response).
// Any HTTP status is a response; a failure is an error status whose message
// names the address (without user information or query) and the cause:
// refused, time-out, certificate, a body over the cap, a scheme other than
// http/https, a stop request (stop_request.h) raised during the exchange.
// Header values and the body never appear in a message. Blocks for at most
// about limits.totalMs, and for about a second once a stop is requested.
Result<HttpResponse> httpPost(const HttpPost& request);

// The address as it may appear in a message: scheme, host, port and path,
// without user information, query or fragment. Does no IO.
std::string redactedUrl(const std::string& url);

} // namespace orvek::platform
