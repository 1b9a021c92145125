// MailTransport: hands one e-mail to an SMTP server, behind an interface so
// callers can be tested with a fake; smtpTransport() is the libcurl one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/no_follow_open.h"
#include "platform/status.h"

namespace orvek::platform {

enum class MailSecurity {
    kNone,        // plain SMTP
    kImplicitTls, // TLS from the first byte (smtps)
    kStartTls,    // plain connect, then STARTTLS, which the server must offer
};

struct MailAccount {
    std::string host;
    int port = 0;
    std::string user;       // "" for no AUTH
    std::string password;   // never appears in a message or a step
    MailSecurity security = MailSecurity::kNone;
    std::string caFile;     // native path of a CA bundle trusted besides the system store; "" for none
    long timeoutMs = 60000; // connect, and each wait for the server (a reply or the transfer)
    // The wait for the one reply after the message's end, which a server that
    // scans the message gives late (RFC 5321 asks for 10 minutes). Giving up
    // sooner would have the caller send again a mail the server then delivers.
    long finalReplyTimeoutMs = 600000;
};

// One attachment: a file opened once by the caller, sent from that descriptor
// under `fileName`.
struct MailAttachment {
    std::string fileName; // UTF-8, as the recipient sees it
    std::shared_ptr<const OpenedFile> file;
};

struct MailMessage {
    std::string fromAddress;                    // envelope sender and From
    std::string fromName;                       // display name of From, "" for none
    std::vector<std::string> to;                // recipients (To)
    std::vector<std::string> cc;                // copies (Cc)
    std::string replyTo;                        // "" for none
    std::string subject;                        // UTF-8
    std::string htmlBody;                       // UTF-8, sent as text/html
    std::vector<MailAttachment> attachments;    // sent in this order
    bool readReceipt = false;                   // Disposition-Notification-To the sender
};

// The SMTP steps a transport reports while it works, in order.
enum class MailStep { kLogin, kStartSends, kSendTo, kSendCc, kSendData, kLogout };
using MailStepObserver = std::function<void(MailStep)>;

class MailTransport {
public:
    virtual ~MailTransport() = default;

    // Sends `message` through `account` and blocks until the dialogue ends.
    // OK only when the server accepted the message. A failure names the server
    // (scheme, host, port) and the cause, with the server's last error reply
    // when there was one; it never holds the password. `observer` may be empty.
    virtual Status send(const MailAccount& account, const MailMessage& message, const MailStepObserver& observer) = 0;
};

// The libcurl transport. Certificates are always verified; STARTTLS is
// required for kStartTls. Addresses holding CR, LF, NUL, '<' or '>' are refused
// before connecting, as is a message without recipients. Thread-safe (one curl
// handle per send).
std::shared_ptr<MailTransport> smtpTransport();

} // namespace orvek::platform
