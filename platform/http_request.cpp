// HTTP request/response over libcurl: see http_request.h.
#include "platform/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/stop_request.h"
#include "platform/text_case.h"

namespace orvek::platform {
namespace {

void initCurlOnce()
{
    // curl_global_init is not thread-safe; run it once for the process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Receiver {
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Receiver*>(user);
    const size_t bytes = size * count;
    if (r->body.size() + bytes > r->cap) {
        // Returning less than given aborts the transfer: memory stays bounded.
        r->overCap = true;
        return 0;
    }
    r->body.append(data, bytes);
    return bytes;
}

// libcurl calls this often while bytes move and about once a second when
// none do; a non-zero answer aborts the transfer.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return stopRequested() ? 1 : 0; }

bool hasHttpScheme(const std::string& url)
{
    const auto colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    scheme = asciiLower(std::move(scheme));
    return scheme == "http" || scheme == "https";
}

bool isHeaderSafe(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

} // namespace

std::string redactedUrl(const std::string& url)
{
    std::string out = url.substr(0, url.find_first_of("?#"));
    const auto scheme = out.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = out.find('/', hostStart);
    const size_t at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart)
        out.erase(hostStart, at + 1 - hostStart);
    return out;
}

Result<HttpResponse> httpPost(const HttpPost& request)
{
    const std::string where = redactedUrl(request.url);
    if (!hasHttpScheme(request.url))
        return Status::error("endereço \"" + where + "\" recusado: só http e https são aceitos");
    for (const auto& [name, value] : request.headers)
        if (!isHeaderSafe(name) || !isHeaderSafe(value) || name.find(':') != std::string::npos)
            return Status::error("cabeçalho \"" + (isHeaderSafe(name) ? name : std::string("?")) +
                                 "\" inválido para \"" + where + "\"");

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Status::error("não foi possível iniciar o cliente HTTP para \"" + where + "\"");

    curl_slist* raw = nullptr;
    auto append = [&raw](const std::string& line) { raw = curl_slist_append(raw, line.c_str()); };
    append("Content-Type: " + request.contentType);
    append("Accept: application/json");
    append("Expect:");  // no "100-continue" round trip for larger bodies
    for (const auto& [name, value] : request.headers)
        append(name + ": " + value);
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);

    Receiver receiver;
    receiver.cap = request.limits.maxResponseBytes;
    char errorText[CURL_ERROR_SIZE] = {0};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect would carry the bearer header elsewhere; callers see the 3xx.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.limits.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.limits.totalMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.limits.minBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.limits.stallSeconds);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // CAINFO replaces the default bundle; CAPATH keeps the system store beside it.
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);

    const CURLcode rc = curl_easy_perform(c);
    if (receiver.overCap)
        return Status::error("resposta de \"" + where + "\" maior que o limite de " +
                             std::to_string(request.limits.maxResponseBytes) + " bytes");
    if (rc == CURLE_ABORTED_BY_CALLBACK && stopRequested())
        return Status::error("requisição a \"" + where + "\" interrompida: parada solicitada");
    if (rc != CURLE_OK) {
        // curl's texts name host and cause, never the headers or the body.
        const std::string cause = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(rc);
        return Status::error("falha na requisição a \"" + where + "\": " + cause);
    }

    HttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        response.contentType = type;
    response.body = std::move(receiver.body);
    return response;
}

} // namespace orvek::platform
