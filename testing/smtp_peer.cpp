// SmtpPeer: see smtp_peer.h.
#include "testing/smtp_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "testing/scoped_orvek_root.h"

// Runs a Python SMTP server as a child process and turns the files it leaves into ReceivedMail
// records. The constructor creates a temporary folder, hands it to the script and returns only
// after the child has reported its port on standard output. From then on results travel through
// that folder alone: messages() and events() read it afresh on every call and keep no cache.
// stop() ends the child and deletes the folder, both at destruction and when the start fails.
extern char** environ;

namespace orvek::testing {
namespace fs = std::filesystem;

namespace {

const char* modeName(SmtpPeer::Mode mode)
{
    switch (mode) {
    case SmtpPeer::Mode::kPlain: return "plain";
    case SmtpPeer::Mode::kImplicitTls: return "smtps";
    case SmtpPeer::Mode::kStartTls: return "starttls";
    case SmtpPeer::Mode::kClosing: return "close";
    case SmtpPeer::Mode::kSilent: return "mute";
    }
    // Reached only by a value that is none of the enumerators.
    return "plain";
}

// A final newline adds no empty element: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string lower(std::string text)
{
    // The unsigned char parameter matters, since tolower is undefined for negative values such as
    // a signed char above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

std::string ReceivedMail::header(const std::string& name) const
{
    const std::size_t end = raw.find("\r\n\r\n");
    // Without a blank line `end` is npos, and the whole text is taken as headers.
    const std::string block = raw.substr(0, end);
    std::string found;
    bool inside = false;
    std::size_t pos = 0;
    while (pos <= block.size()) {
        std::size_t eol = block.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = block.size();
        const std::string line = block.substr(pos, eol - pos);
        // On the last line eol equals the block's size, so pos passes it and the loop ends.
        pos = eol + 2;
        // A folded line loses its CRLF but keeps its leading blank: "Subject: a\r\n b" yields "a
        // b".
        if (inside && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            found += line;
            continue;
        }
        // The first line that is no continuation closes the value, so a repeated header gives its
        // first occurrence.
        if (inside)
            return found;
        const auto colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == lower(name)) {
            inside = true;
            found = line.substr(colon + 1);
            // For a value of spaces only, find_first_not_of returns npos and the erase empties it.
            found.erase(0, found.find_first_not_of(' '));
        }
    }
    return found;
}

SmtpPeer::SmtpPeer(Mode mode, const SelfSignedCertificate& certificate, std::string user, std::string password,
                   double finalReplyDelaySeconds)
{
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real folder name.
    std::string pattern = (fs::temp_directory_path() / "orvek-smtp-peer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string script = (fs::path(ORVEK_SOURCE_DIR) / "testing" / "smtp_peer.py").string();
    std::vector<std::string> args = {"/usr/bin/python3", script, "--mode", modeName(mode), "--out", m_folder.string()};
    if (!certificate.certFile.empty()) {
        args.insert(args.end(), {"--cert", certificate.certFile.string(), "--key", certificate.keyFile.string()});
    }
    if (!user.empty())
        args.insert(args.end(), {"--user", user, "--password", password});
    if (finalReplyDelaySeconds > 0)
        args.insert(args.end(), {"--final-delay", std::to_string(finalReplyDelaySeconds)});
    // These pointers lead into the strings of `args`, which must not change or grow until the
    // spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates survive the exec while the four original descriptors close in it. The child
    // therefore holds no write end of its own standard input, and sees end of file when the
    // parent's end closes.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Its warnings and tracebacks (a client that aborts a handshake on purpose)
    // stay out of the test output.
    const std::string errors = (m_folder / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error(std::string("cannot start /usr/bin/python3: ") + std::strerror(rc));
    }
    m_pid = pid;
    m_stdin = in[1]; // the peer ends when this closes, even if the test dies

    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waiting in slices of 200 ms lets the loop test the 20-second deadline while the child is
        // quiet. End of file, as when the child exits early, ends it sooner.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        received.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    if (received.rfind("PORT ", 0) != 0) {
        // The error text is read before stop(), which removes the folder it lies in. stop() is
        // called here because the destructor does not run after a throw.
        const std::string why = received + readFile(m_folder / "stderr");
        stop();
        throw std::runtime_error("the SMTP peer did not start: " + why);
    }
    // For "PORT 40123\n" the substring is "40123\n", and stoi stops at the newline.
    m_port = std::stoi(received.substr(5));
}

SmtpPeer::~SmtpPeer() { stop(); }

// Each handle is reset once released, so a second call finds nothing to do. The child is reaped
// before the folder goes, so it can no longer write there.
void SmtpPeer::stop()
{
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
    m_folder.clear();
}

std::vector<ReceivedMail> SmtpPeer::messages() const
{
    std::vector<ReceivedMail> out;
    // Message folders are numbered from 1 and the first gap ends the list: with 1, 2 and 4
    // present, two messages are returned.
    for (int n = 1;; ++n) {
        const fs::path folder = m_folder / std::to_string(n);
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            break;
        ReceivedMail mail;
        mail.raw = readFile(folder / "raw.eml");
        const std::vector<std::string> envelope = lines(readFile(folder / "envelope"));
        // The first line is the sender and the rest are recipients. The check also keeps begin() +
        // 1 valid when the file is missing or empty.
        if (!envelope.empty()) {
            mail.mailFrom = envelope.front();
            mail.rcptTo.assign(envelope.begin() + 1, envelope.end());
        }
        mail.authUser = readFile(folder / "auth");
        mail.subject = readFile(folder / "subject");
        mail.fromName = readFile(folder / "from_name");
        mail.fromAddress = readFile(folder / "from_addr");
        mail.to = readFile(folder / "to");
        mail.cc = readFile(folder / "cc");
        mail.replyTo = readFile(folder / "reply_to");
        mail.htmlBody = readFile(folder / "body.html");
        std::vector<fs::path> files;
        // With an error code passed, a missing attachments folder gives an empty range instead of
        // an exception.
        for (const auto& entry : fs::directory_iterator(folder / "attachments", ec))
            files.push_back(entry.path());
        // Directory order is unspecified, so sorting makes the result repeatable. It compares
        // text, so "10" comes before "2".
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            mail.attachments.emplace_back(f.filename().string(), readFile(f));
        out.push_back(std::move(mail));
    }
    return out;
}

std::vector<std::string> SmtpPeer::events() const { return lines(readFile(m_folder / "events")); }

int SmtpPeer::connections() const
{
    const auto all = events();
    // Only lines equal to "connect" count: "connect", "auth-ok ana", "connect" gives 2.
    return int(std::count(all.begin(), all.end(), std::string("connect")));
}

} // namespace orvek::testing
