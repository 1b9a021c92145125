// SmtpPeer: a real SMTP server on 127.0.0.1 for tests (aiosmtpd, run by
// testing/smtp_peer.py): plain, implicit TLS or STARTTLS with AUTH, or a server
// that closes every connection or never answers. Saves what it receives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/http_test_server.h"

namespace orvek::testing {

// One message as the peer received and decoded it.
struct ReceivedMail {
    std::string raw;                 // the message as sent over DATA
    std::string mailFrom;            // envelope sender
    std::vector<std::string> rcptTo; // envelope recipients, in order
    std::string authUser;            // login that authenticated, "" for none
    std::string subject, fromName, fromAddress, to, cc, replyTo; // decoded headers
    std::string htmlBody;            // decoded text/html part
    std::vector<std::pair<std::string, std::string>> attachments; // decoded file name, content

    // The first header `name` (case-blind) of the top-level block, unfolded;
    // "" when absent.
    std::string header(const std::string& name) const;
};

class SmtpPeer {
public:
    enum class Mode {
        kPlain,       // no TLS
        kImplicitTls, // TLS from the first byte
        kStartTls,    // STARTTLS offered and required; AUTH only after it
        kClosing,     // accepts and closes at once
        kSilent,      // accepts and never sends a byte
    };

    // Starts the peer on a free port (the server binds port 0 and reports it)
    // and waits until it listens. With a non-empty user, AUTH with user and
    // password is required before MAIL. TLS modes use `certificate`. Throws
    // std::runtime_error when it cannot start within 20 s. A positive
    // `finalReplyDelaySeconds` holds back the reply after the message's end
    // (the message is saved at once), as a server that scans it first.
    SmtpPeer(Mode mode, const SelfSignedCertificate& certificate, std::string user = {}, std::string password = {},
             double finalReplyDelaySeconds = 0);
    ~SmtpPeer(); // stops the server and removes its folder
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return m_port; }

    // Every message accepted so far, in order.
    std::vector<ReceivedMail> messages() const;

    // The connection and AUTH events so far ("connect", "auth-ok USER",
    // "auth-fail USER"), in order.
    std::vector<std::string> events() const;
    int connections() const;

private:
    void stop();

    std::filesystem::path m_folder;
    int m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

} // namespace orvek::testing
