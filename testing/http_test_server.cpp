// HttpTestServer: see http_test_server.h.
#include "testing/http_test_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvek::testing {
namespace fs = std::filesystem;

namespace {

// Runs an httplib server on its own thread: a request's path is recorded and looked up among the
// preset routes, and falls through to a file below root when no route matches. Routes, recorded
// paths and the stopped flag are shared between the test and the handlers under one mutex. Stalled
// and trickled bodies wait on a condition variable, so the destructor can wake them before it
// joins the thread. For HTTPS, the certificate files must exist before the server is constructed.
constexpr std::size_t kBlock = 256 * 1024;

// The kind decides which fields count: a redirect reads status and text, a stall or cut reads
// announced and sent. The add methods fill it by position, so the field order matters.
struct Route {
    enum class Kind { kRedirect, kStatus, kStalled, kTruncated, kTrickle } kind;
    int status = 200;
    std::string text;   // location or body
    std::size_t announced = 0;
    std::size_t sent = 0;   // sent before a stall or a cut; a trickle's bytes a second
};

void addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" key identifier is computed from its
    // public key, so the key must be set before extensions are added.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr)
        throw std::runtime_error("X509V3_EXT_conf_nid failed");
    // X509_add_ext stores a copy, so the extension made here must still be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

SelfSignedCertificate makeSelfSignedCertificate(const fs::path& folder)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (key == nullptr || cert == nullptr)
        throw std::runtime_error("OpenSSL: cannot make a key or certificate");
    // X.509 versions are encoded from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
    // Starting an hour in the past tolerates small clock differences; the end is a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Being a CA lets a client load this same certificate as its trust root.
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_subject_key_identifier, "hash");
    // Clients check the host against these names, and an address needs an IP entry: url() uses
    // 127.0.0.1.
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes after all fields are set, since a later change would break the signature.
    if (X509_sign(cert, key, EVP_sha256()) == 0)
        throw std::runtime_error("OpenSSL: cannot sign the certificate");

    fs::create_directories(folder);
    SelfSignedCertificate out{folder / "cert.pem", folder / "key.pem"};
    FILE* c = std::fopen(out.certFile.c_str(), "wb");
    FILE* k = std::fopen(out.keyFile.c_str(), "wb");
    // The && chain keeps a null FILE away from the PEM writers. The key is written without a
    // cipher, so no passphrase is needed to load it.
    const bool ok = c && k && PEM_write_X509(c, cert) == 1 &&
                    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c)
        std::fclose(c);
    if (k)
        std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok)
        throw std::runtime_error("cannot write the certificate into " + folder.string());
    return out;
}

struct HttpTestServer::Impl {
    fs::path root;
    bool tls = false;
    // Held through the base class so that an SSLServer fits here too.
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::map<std::string, Route> routes;
    std::vector<std::string> requests;

    // Serves every GET and POST through handle on a free port of 127.0.0.1,
    // from a thread of its own; returns once the server runs.
    void start()
    {
        server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        server->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        server->set_keep_alive_timeout(1);
        // Binding on the caller's thread makes the port known before start returns and lets a
        // failure throw from the constructor.
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        // Without this wait, a very early stop() could come before the server runs and leave the
        // destructor's join hanging.
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        // The route is copied under the lock and served outside it, so a slow body does not block
        // other requests and a replaced route does not affect this one.
        std::optional<Route> route;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(req.path);
            if (auto it = routes.find(req.path); it != routes.end())
                route = it->second;
        }
        if (route) {
            serveRoute(*route, res);
            return;
        }
        serveFile(req.path, res);
    }

    void serveRoute(const Route& r, httplib::Response& res)
    {
        switch (r.kind) {
        case Route::Kind::kRedirect:
            res.set_redirect(r.text, r.status);
            return;
        case Route::Kind::kStatus:
            res.status = r.status;
            res.set_content(r.text, "text/plain");
            return;
        case Route::Kind::kStalled:
        case Route::Kind::kTruncated: {
            const bool stall = r.kind == Route::Kind::kStalled;
            // Copied into the lambda because the provider runs after handle has returned and its
            // Route is gone.
            const std::size_t sent = r.sent;
            res.set_content_provider(r.announced, "application/octet-stream",
                                     [this, stall, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0 && sent > 0) {
                                             const std::string part(sent, 'x');
                                             sink.write(part.data(), part.size());
                                         }
                                         if (stall) {
                                             std::unique_lock<std::mutex> lock(mutex);
                                             // The wait releases the mutex, so other requests go
                                             // on. The predicate also catches a stop that came
                                             // first, and 120 seconds is the upper bound.
                                             stopping.wait_for(lock, std::chrono::seconds(120), [this] { return stopped; });
                                         }
                                         return false;   // closes the connection before the announced end
                                     });
            return;
        }
        case Route::Kind::kTrickle: {
            // At least 1, since a rate of 0 would write empty parts and make no progress.
            const std::size_t perSecond = std::max<std::size_t>(r.sent, 1);
            res.set_content_provider(r.announced, "application/octet-stream",
                                     [this, perSecond](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         // length is what remains of the body: 2500 announced
                                         // bytes at 1000 a second go out as 1000, 1000 and 500.
                                         const std::string part(std::min(length, perSecond), 'x');
                                         if (!sink.write(part.data(), part.size()))
                                             return false;
                                         std::unique_lock<std::mutex> lock(mutex);
                                         // wait_for returns true once stopped, so the negation
                                         // ends the body early; a plain timeout asks for the next
                                         // part.
                                         return !stopping.wait_for(lock, std::chrono::seconds(1), [this] { return stopped; });
                                     });
            return;
        }
        }
    }

    void serveFile(const std::string& path, httplib::Response& res)
    {
        // Drops the leading slash, because joining root with an absolute path would discard root.
        const fs::path relative = fs::path(path).relative_path();
        bool safe = !relative.empty();
        // Compares whole components: "a/../b" is refused, while "a..b.zip" is an ordinary name.
        for (const auto& part : relative)
            if (part == "..")
                safe = false;
        const fs::path file = root / relative;
        std::error_code ec;
        if (!safe || !fs::is_regular_file(file, ec)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const std::size_t size = static_cast<std::size_t>(fs::file_size(file, ec));
        // Shared pointers keep the stream and buffer alive after this function returns and make
        // the lambda copyable, as std::function requires.
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        auto buffer = std::make_shared<std::vector<char>>(kBlock);
        res.set_content_provider(size, "application/octet-stream",
                                 [in, buffer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     // A 600 KiB file goes out in reads of 256, 256 and 88 KiB.
                                     const std::size_t n = std::min(length, buffer->size());
                                     in->read(buffer->data(), static_cast<std::streamsize>(n));
                                     const auto got = static_cast<std::size_t>(in->gcount());
                                     // Reading nothing, as when the file shrank meanwhile, ends
                                     // the transfer instead of looping.
                                     return got > 0 && sink.write(buffer->data(), got);
                                 });
    }
};

HttpTestServer::HttpTestServer(fs::path root) : m(std::make_unique<Impl>())
{
    // The root and server must be in place before start, whose thread begins using them at once.
    m->root = std::move(root);
    m->server = std::make_unique<httplib::Server>();
    m->start();
}

HttpTestServer::HttpTestServer(fs::path root, const SelfSignedCertificate& certificate) : m(std::make_unique<Impl>())
{
    m->root = std::move(root);
    m->tls = true;
    auto server = std::make_unique<httplib::SSLServer>(certificate.certFile.c_str(), certificate.keyFile.c_str());
    if (!server->is_valid())
        throw std::runtime_error("HttpTestServer: the certificate was not accepted");
    m->server = std::move(server);
    m->start();
}

HttpTestServer::~HttpTestServer()
{
    {
        // Setting the flag under the mutex keeps a waiting body from missing the wake-up between
        // its check and its sleep.
        const std::lock_guard<std::mutex> lock(m->mutex);
        m->stopped = true;
    }
    m->stopping.notify_all();
    m->server->stop();
    // The handlers use Impl, so the thread must end before m is destroyed.
    if (m->thread.joinable())
        m->thread.join();
}

int HttpTestServer::port() const { return m->port; }

std::string HttpTestServer::url(std::string_view path) const
{
    // The path is appended as it stands, so it needs its leading slash.
    return std::string(m->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m->port) + std::string(path);
}

void HttpTestServer::addRedirect(const std::string& path, const std::string& location, int status)
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    // Adding the same path again replaces its route, whatever kind it was.
    m->routes[path] = Route{Route::Kind::kRedirect, status, location};
}

void HttpTestServer::addStatus(const std::string& path, int status, const std::string& body)
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    m->routes[path] = Route{Route::Kind::kStatus, status, body};
}

void HttpTestServer::addStalled(const std::string& path, std::size_t announced, std::size_t sentBefore)
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    m->routes[path] = Route{Route::Kind::kStalled, 200, {}, announced, sentBefore};
}

void HttpTestServer::addTruncated(const std::string& path, std::size_t announced, std::size_t sent)
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    m->routes[path] = Route{Route::Kind::kTruncated, 200, {}, announced, sent};
}

void HttpTestServer::addTrickle(const std::string& path, std::size_t announced, std::size_t bytesPerSecond)
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    // The rate travels in the sent field, which the trickle branch reads as bytes a second.
    m->routes[path] = Route{Route::Kind::kTrickle, 200, {}, announced, bytesPerSecond};
}

std::vector<std::string> HttpTestServer::requests() const
{
    const std::lock_guard<std::mutex> lock(m->mutex);
    // Returns a copy made under the lock, so the caller can walk it while requests still arrive.
    return m->requests;
}

} // namespace orvek::testing
