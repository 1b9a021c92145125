// HttpTestServer: a real HTTP(S) file server on 127.0.0.1 for tests and the
// download benchmark: files of a folder, 404, redirects, error statuses, a
// stalled response, a trickle and a cut body. Not the maker's API double.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::testing {

// A self-signed certificate for 127.0.0.1 and localhost (EC P-256, also its
// own CA), written as cert.pem and key.pem into `folder`.
struct SelfSignedCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};
SelfSignedCertificate makeSelfSignedCertificate(const std::filesystem::path& folder);

class HttpTestServer {
public:
    // Serves the files below `root` (GET /a/b.zip is root/a/b.zip, streamed in
    // blocks) on an ephemeral port of 127.0.0.1; a missing file or a path
    // holding ".." answers 404. With a certificate the server speaks HTTPS.
    // Listens once the constructor returns; throws std::runtime_error when it
    // cannot.
    explicit HttpTestServer(std::filesystem::path root);
    HttpTestServer(std::filesystem::path root, const SelfSignedCertificate& certificate);
    ~HttpTestServer();   // stops, releasing stalled responses first
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" + path (https when the server speaks TLS).
    std::string url(std::string_view path) const;

    // Routes that win over files (GET or POST). Each takes an exact request path.
    void addRedirect(const std::string& path, const std::string& location, int status = 302);
    void addStatus(const std::string& path, int status, const std::string& body);
    // Sends the headers (announcing `announced` bytes) and `sentBefore` bytes,
    // then nothing more until the server stops.
    void addStalled(const std::string& path, std::size_t announced, std::size_t sentBefore);
    // Announces `announced` bytes, sends `sent` of them and closes the connection.
    void addTruncated(const std::string& path, std::size_t announced, std::size_t sent);
    // Announces `announced` bytes and sends `bytesPerSecond` of them each
    // second until they are all sent or the server stops.
    void addTrickle(const std::string& path, std::size_t announced, std::size_t bytesPerSecond);

    // The paths of every request received so far, in order.
    std::vector<std::string> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace orvek::testing
