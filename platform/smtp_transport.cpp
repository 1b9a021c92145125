// The libcurl SMTP transport behind MailTransport (see mail_transport.h).
#include <curl/curl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "platform/mail_header.h"
#include "platform/mail_transport.h"

namespace orvek::platform {

namespace {

// These deleters let send return early at any point without leaking; unique_ptr does not call them
// for a null pointer.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// One attachment read from its open descriptor, at the offset curl asks for.
struct AttachmentReader {
    // Borrowed from the attachment, which must keep the file open while curl reads; nothing here
    // closes it.
    int fd = -1;
    // A position of its own, read with pread, so the descriptor's shared file position is neither
    // used nor moved.
    int64_t offset = 0;

    static size_t read(char* buffer, size_t size, size_t items, void* user)
    {
        auto& r = *static_cast<AttachmentReader*>(user);
        const ssize_t n = ::pread(r.fd, buffer, size * items, r.offset);
        // Returning 0 would tell curl that the data ended, so a read error has to abort the
        // transfer instead.
        if (n < 0)
            return CURL_READFUNC_ABORT;
        r.offset += n;
        return size_t(n);
    }
    // curl uses this to go back, for instance when it must read the attachment again. Only
    // absolute offsets are taken.
    static int seek(void* user, curl_off_t offset, int origin)
    {
        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        static_cast<AttachmentReader*>(user)->offset = offset;
        return CURL_SEEKFUNC_OK;
    }
};

// What the debug callback sees of the dialogue: the commands sent (only their
// verbs count, so AUTH data is never kept) and the server's last error reply.
struct Dialogue {
    using Clock = std::chrono::steady_clock;

    const MailStepObserver* observer = nullptr;
    // Recipients go out with `to` first and `cc` after, so this is also the index of the first
    // copy.
    std::size_t toCount = 0;
    bool hasCc = false;
    std::size_t recipientsSent = 0;
    // A login can take more than one AUTH command, and the observer is told of it once.
    bool loggedIn = false;
    // Each later 4xx or 5xx line replaces it, so after a reply of several lines the last one
    // remains.
    std::string lastErrorReply;

    // The waits: the short one for every step but the reply after the
    // message's end, which begins once the server said 354 and the whole
    // message went out.
    std::chrono::milliseconds shortWait{0};
    std::chrono::milliseconds finalWait{0};
    // Moved forward by onDebug on every event and compared by onProgress; the gap between the two
    // is the silence.
    Clock::time_point lastActivity = Clock::now();
    bool dataAccepted = false; // 354 received
    bool messageSent = false;  // every byte of the message went out after it
    std::string head;          // the message's first bytes, up to its boundary
    std::string closing;       // "--<boundary>--\r\n", the message's last line
    std::string tail;          // the last bytes sent
    std::string gaveUp;        // why the wait was cut, "" while it was not
};

// curl's data has no terminating zero, so the size is checked before the bytes are compared. Case
// does not matter.
bool startsWith(const char* data, std::size_t size, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return size >= n && strncasecmp(data, prefix, n) == 0;
}

// The observer behind the pointer may itself be empty, and then the step goes untold.
void notify(Dialogue& d, MailStep step)
{
    if (d.observer != nullptr && *d.observer)
        (*d.observer)(step);
}

// curl does not say when the message's last byte went out (its upload size
// is unknown for SMTP): the top-level MIME boundary, read from the message's
// own header, ends it.
void noteMessageBytes(Dialogue& d, std::string_view bytes)
{
    // The search ends once the boundary is known or 64 KiB have been kept. Without a boundary
    // `closing` stays empty, and only onProgress can still mark the message as sent.
    if (d.closing.empty() && d.head.size() < 65536) {
        d.head.append(bytes.substr(0, 65536 - d.head.size()));
        // The boundary of curl's own header line: no header text of ours can
        // start a line (they are encoded or folded).
        const auto line = d.head.rfind("Content-Type: multipart/", 0) == 0
                              ? std::size_t(0)
                              : d.head.find("\r\nContent-Type: multipart/");
        const auto at = line == std::string::npos ? line : d.head.find("boundary=", line);
        if (at != std::string::npos) {
            // 9 is the length of "boundary=". With boundary=abc123 in the header, `closing`
            // becomes "--abc123--" and a line end.
            std::size_t begin = at + 9;
            const bool quoted = begin < d.head.size() && d.head[begin] == '"';
            begin += quoted;
            // When the value's end is not there yet, because curl split the header over two calls,
            // nothing is set and the next bytes try again from the whole head. A cut boundary is
            // therefore not taken.
            const auto end = d.head.find_first_of(quoted ? "\"" : "\"\r\n; ", begin);
            if (end != std::string::npos)
                d.closing = "--" + d.head.substr(begin, end - begin) + "--\r\n";
        }
    }
    // The closing line can also be split over two calls, so the last bytes are carried over. 256
    // is ample: MIME limits a boundary to 70 characters, which makes a line of 76 bytes.
    d.tail.append(bytes);
    if (d.tail.size() > 256)
        d.tail.erase(0, d.tail.size() - 256);
    if (!d.closing.empty() && d.tail.size() >= d.closing.size() &&
        d.tail.compare(d.tail.size() - d.closing.size(), d.closing.size(), d.closing) == 0)
        d.messageSent = true;
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto& d = *static_cast<Dialogue*>(user);
    // Done before looking at the type, so any event, TLS traffic and curl's own notes included,
    // restarts the wait.
    d.lastActivity = Dialogue::Clock::now();
    if (type == CURLINFO_HEADER_IN && startsWith(data, size, "354"))
        d.dataAccepted = true;
    if (type == CURLINFO_DATA_OUT && d.dataAccepted)
        noteMessageBytes(d, std::string_view(data, size));
    if (type == CURLINFO_HEADER_OUT) {
        if (startsWith(data, size, "AUTH") && !d.loggedIn) {
            d.loggedIn = true;
            notify(d, MailStep::kLogin);
        } else if (startsWith(data, size, "MAIL FROM")) {
            notify(d, MailStep::kStartSends);
        } else if (startsWith(data, size, "RCPT TO")) {
            // With two `to` and one `cc`, the first RCPT tells kSendTo, the second nothing, and
            // the third, at index 2, tells kSendCc.
            if (d.recipientsSent == 0)
                notify(d, MailStep::kSendTo);
            else if (d.hasCc && d.recipientsSent == d.toCount)
                notify(d, MailStep::kSendCc);
            ++d.recipientsSent;
        } else if (startsWith(data, size, "DATA")) {
            notify(d, MailStep::kSendData);
        } else if (startsWith(data, size, "QUIT")) {
            notify(d, MailStep::kLogout);
        }
    } else if (type == CURLINFO_HEADER_IN && size >= 3 && (data[0] == '4' || data[0] == '5')) {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // The text is the server's and ends up in an error message, so it passes through
        // printableText.
        d.lastErrorReply = printableText(line);
    }
    return 0;
}

// Called often while curl waits: cuts a silence longer than the wait of the
// step it falls in.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
{
    // A nonzero return makes curl abort the transfer. The error it then gives says only that a
    // callback stopped it, so the real reason is left in gaveUp.
    auto& d = *static_cast<Dialogue*>(user);
    // A second way to notice the end, for when curl does know the upload size; a total of 0 means
    // unknown.
    if (d.dataAccepted && uploadTotal > 0 && uploadNow >= uploadTotal)
        d.messageSent = true;
    const auto wait = d.messageSent ? d.finalWait : d.shortWait;
    const auto silence = Dialogue::Clock::now() - d.lastActivity;
    if (silence <= wait)
        return 0;
    // The time shown is the wait that was allowed, not the silence measured.
    d.gaveUp = std::string(d.messageSent ? "o servidor não confirmou a mensagem em " : "o servidor não respondeu em ") +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + " ms";
    return 1;
}

std::string serverText(const MailAccount& account)
{
    const bool ipv6 = account.host.find(':') != std::string::npos;
    return std::string(account.security == MailSecurity::kImplicitTls ? "smtps://" : "smtp://") +
           (ipv6 ? "[" + account.host + "]" : account.host) + ":" + std::to_string(account.port);
}

std::string randomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    // If the kernel gives too few bytes, the time and a stack address take their place; the length
    // of the result then follows that text instead of `bytes`.
    if (::getrandom(raw.data(), raw.size(), 0) != ssize_t(raw.size()))
        raw = std::to_string(std::time(nullptr)) + std::to_string(reinterpret_cast<std::uintptr_t>(&raw));
    static const char* kHex = "0123456789abcdef";
    std::string out;
    // unsigned char matters here: as a signed char, a byte above 127 would give a negative index.
    // 0xAF becomes "af".
    for (unsigned char c : raw) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// 16 bytes give 32 hex digits before the '@'. A sender with no '@', or nothing after it, gets the
// fixed domain.
std::string messageId(const MailMessage& message)
{
    const auto at = message.fromAddress.rfind('@');
    const std::string domain = at == std::string::npos || at + 1 >= message.fromAddress.size()
                                   ? std::string("orvek.local")
                                   : message.fromAddress.substr(at + 1);
    return "<" + randomHex(16) + "@" + domain + ">";
}

// The first address of the message that may not go on the wire, as a message.
std::optional<std::string> unsafeAddress(const MailMessage& message)
{
    // The refused address goes into the error through printableText, as it may hold the very
    // characters it was refused for.
    auto check = [](const char* role, const std::string& address) -> std::optional<std::string> {
        if (auto reason = unsafeAddressReason(address))
            return std::string("endereço de e-mail recusado (") + role + " \"" + printableText(address) + "\" " +
                   *reason + ")";
        return std::nullopt;
    };
    if (auto r = check("remetente", message.fromAddress))
        return r;
    for (const std::string& a : message.to)
        if (auto r = check("destinatário", a))
            return r;
    for (const std::string& a : message.cc)
        if (auto r = check("cópia", a))
            return r;
    return check("resposta", message.replyTo);
}

// Keeps nothing between sends: each call makes its own curl handle and Dialogue.
class CurlSmtpTransport final : public MailTransport {
public:
    Status send(const MailAccount& account, const MailMessage& message, const MailStepObserver& observer) override;
};

Status CurlSmtpTransport::send(const MailAccount& account, const MailMessage& message, const MailStepObserver& observer)
{
    const std::string where = serverText(account);
    auto failure = [&where](const std::string& cause) {
        return Status::error("falha no envio de e-mail por \"" + where + "\": " + cause);
    };
    // The host is pasted into a URL, where these characters would shift its parts; in "a@b", for
    // instance, "a" would be read as a user name.
    if (account.host.empty() || account.host.find_first_of("/@?# \t\r\n") != std::string::npos)
        return failure("servidor SMTP inválido \"" + printableText(account.host) + "\"");
    if (account.port <= 0 || account.port > 65535)
        return failure("porta inválida " + std::to_string(account.port));
    if (auto unsafe = unsafeAddress(message))
        return failure(*unsafe);
    if (message.to.empty() && message.cc.empty())
        return failure("nenhum destinatário informado");

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return failure("não foi possível iniciar o cliente SMTP");
    CURL* c = curl.get();

    // curl_slist_append copies the text and returns the list's head, which must be stored each
    // time. `to` goes before `cc`, the order onDebug counts on.
    curl_slist* rawRecipients = nullptr;
    for (const std::string& a : message.to)
        rawRecipients = curl_slist_append(rawRecipients, ("<" + a + ">").c_str());
    for (const std::string& a : message.cc)
        rawRecipients = curl_slist_append(rawRecipients, ("<" + a + ">").c_str());
    std::unique_ptr<curl_slist, SlistDeleter> recipients(rawRecipients);

    curl_slist* rawHeaders = nullptr;
    for (const std::string& line : messageHeaders(message, std::time(nullptr), messageId(message)))
        rawHeaders = curl_slist_append(rawHeaders, line.c_str());
    std::unique_ptr<curl_slist, SlistDeleter> headers(rawHeaders);

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_data(body, message.htmlBody.data(), message.htmlBody.size());
    curl_mime_type(body, "text/html; charset=UTF-8");
    curl_mime_encoder(body, "quoted-printable");
    // curl keeps a raw pointer to each reader. Holding them by unique_ptr keeps those addresses
    // valid when the vector grows.
    std::vector<std::unique_ptr<AttachmentReader>> readers;
    for (const MailAttachment& attachment : message.attachments) {
        if (!attachment.file)
            return failure("anexo sem arquivo aberto \"" + attachment.fileName + "\"");
        readers.push_back(std::make_unique<AttachmentReader>());
        readers.back()->fd = attachment.file->fd();
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_data_cb(part, attachment.file->file().size, AttachmentReader::read, AttachmentReader::seek,
                              nullptr, readers.back().get()) != CURLE_OK)
            return failure("anexo ilegível \"" + attachment.fileName + "\"");
        curl_mime_filename(part, attachmentFileName(attachment.fileName).c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }

    Dialogue dialogue;
    dialogue.observer = &observer;
    dialogue.toCount = message.to.size();
    dialogue.hasCc = !message.cc.empty();
    // Starts out empty so that the error path can tell whether curl wrote anything into it.
    char errorText[CURL_ERROR_SIZE] = {0};
    const long timeoutMs = account.timeoutMs > 0 ? account.timeoutMs : 60000;
    // The final wait is at least the short one: 30000 and 10000 give 30000. curl's own reply wait
    // below takes whole seconds and is set one longer, 61 s for 60000 ms, so that onProgress cuts
    // first.
    const long finalMs = std::max(timeoutMs, account.finalReplyTimeoutMs);
    dialogue.shortWait = std::chrono::milliseconds(timeoutMs);
    dialogue.finalWait = std::chrono::milliseconds(finalMs);
    const std::string url = where;
    const std::string from = "<" + message.fromAddress + ">";

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, account.security == MailSecurity::kNone ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.caFile.empty()) {
        // CAINFO replaces the default bundle; CAPATH keeps the system store beside it.
        curl_easy_setopt(c, CURLOPT_CAINFO, account.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // Without a user curl attempts no login, and the kLogin step is not told.
    if (!account.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    // curl keeps pointers to the two lists and the MIME tree without copying them, so their owners
    // must outlive the transfer.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // curl has one reply wait for every command: it is the long one, and the
    // progress callback holds every other step to the short one.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, (finalMs + 999) / 1000 + 1);
    // Progress calls are off by default, and without them neither of the two waits would be
    // enforced.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &dialogue);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // onDebug is called only in verbose mode. With it off no steps would be told, and lastActivity
    // would stand still, so even a lively transfer would be cut once the short wait had passed.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &dialogue);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The most telling cause comes first: our own cut, then curl's detailed text, then the
        // general text of the code.
        std::string cause = !dialogue.gaveUp.empty() ? dialogue.gaveUp
                            : errorText[0] != '\0' ? std::string(errorText)
                                                   : curl_easy_strerror(rc);
        // Added to whichever cause was chosen, since the server's words often explain a refusal
        // better than curl's code does.
        if (!dialogue.lastErrorReply.empty())
            cause += " (resposta do servidor: \"" + dialogue.lastErrorReply + "\")";
        return failure(cause);
    }
    return Status();
}

} // namespace

std::shared_ptr<MailTransport> smtpTransport() { return std::make_shared<CurlSmtpTransport>(); }

} // namespace orvek::platform
