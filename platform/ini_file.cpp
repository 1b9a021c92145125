// INI profile routines: see ini_file.h.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/text_case.h"
#include "platform/text_codec.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

struct IniDocument {
    bool exists = false;
    int readError = 0;   // errno of a file that is there but could not be read
    TextEncoding encoding = TextEncoding::kUtf8;
    std::string newline = "\r\n";
    std::vector<Line> lines;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringCase(trim(a), trim(b)); }

// "[name]" -> name; nullopt when the line is no section header.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return trim(line.substr(1));
    return trim(line.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// "key = value" -> parts; nullopt for blank lines, comments and lines without '='.
std::optional<Entry> entryOf(std::string_view line)
{
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Entry{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

IniDocument load(const fs::path& file)
{
    IniDocument doc;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Missing reads as empty; there but unreadable must not, or the next
        // write would put a file of its own keys alone in its place.
        const int err = errno;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0)
            doc.readError = err != 0 ? err : EACCES;
        return doc;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    doc.exists = true;
    DecodedText decoded = decodeText(buf.str());
    doc.encoding = decoded.encoding;
    const std::string& text = decoded.text;
    bool sawNewline = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t pos = text.find_first_of("\r\n", start);
        Line line;
        if (pos == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, pos - start);
            if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                line.end = "\r\n";
            else
                line.end = std::string(1, text[pos]);
            if (!sawNewline) {
                doc.newline = line.end;
                sawNewline = true;
            }
            start = pos + line.end.size();
        }
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

struct SectionSpan {
    size_t header = 0; // index of the header line
    size_t end = 0;    // one past the section's last line
};

std::optional<SectionSpan> findSection(const IniDocument& doc, std::string_view section)
{
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        auto name = sectionOf(doc.lines[i].text);
        if (!name || !sameName(*name, section))
            continue;
        SectionSpan span{i, i + 1};
        while (span.end < doc.lines.size() && !sectionOf(doc.lines[span.end].text))
            ++span.end;
        return span;
    }
    return std::nullopt;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

Status save(const fs::path& file, const IniDocument& doc, IniFileMode fileMode = IniFileMode::kKeep)
{
    std::string text;
    for (const Line& line : doc.lines) {
        text += line.text;
        text += line.end;
    }
    const std::string bytes = encodeText(text, doc.encoding);

    mode_t mode = 0644;
    struct stat st {};
    if (fileMode == IniFileMode::kPrivate)
        mode = 0600;
    else if (::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    const fs::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        const int err = errno;
        return Status::error("não foi possível gravar \"" + file.string() + "\": " + std::strerror(err),
                             std::error_code(err, std::generic_category()));
    }
    ::fchmod(fd, mode);
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += size_t(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return Status::error("não foi possível gravar \"" + file.string() + "\": " + std::strerror(err),
                             std::error_code(err, std::generic_category()));
    }
    return {};
}

// Writers of one file take turns: each read-modify-write holds an exclusive
// flock on "<file>.lock" beside it, across processes. Readers take no lock; the
// rename in save() shows them the old or the new file whole. The lock file
// stays (removing it would let two writers lock two different files); it gets
// the file's owner and group bits only, so a user who may merely read the file
// cannot hold its writers back.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) : m_path(file.string() + ".lock")
    {
        mode_t mode = 0600;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0)
            mode = (st.st_mode & 0660) | 0600;
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
        if (m_fd < 0) {
            fail(errno);
            return;
        }
        // Bounded: a writer holds the lock for one rewrite of a small file.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                fail(errno);
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                fail(EWOULDBLOCK);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~WriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // releases the flock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    const Status& status() const { return m_status; }

private:
    void fail(int err)
    {
        m_status = Status::error("não foi possível bloquear \"" + m_path.string() + "\" para gravar: " +
                                     std::strerror(err),
                                 std::error_code(err, std::generic_category()));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    fs::path m_path;
    int m_fd = -1;
    Status m_status;
};

// The line before which a new key of the section goes: after its last entry
// (comments and blank lines that trail the section stay behind it).
size_t insertionPoint(const IniDocument& doc, const SectionSpan& span)
{
    size_t at = span.header + 1;
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const std::string_view t = trim(doc.lines[i].text);
        if (!t.empty() && t.front() != ';')
            at = i + 1;
    }
    return at;
}

void ensureLastLineEnds(IniDocument& doc)
{
    if (!doc.lines.empty() && doc.lines.back().end.empty())
        doc.lines.back().end = doc.newline;
}

} // namespace

namespace {

std::optional<std::string> valueIn(const IniDocument& doc, std::string_view section, std::string_view key)
{
    const auto span = findSection(doc, section);
    if (!span)
        return std::nullopt;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto entry = entryOf(doc.lines[i].text);
        if (entry && sameName(entry->key, key))
            return unquote(entry->value);
    }
    return std::nullopt;
}

std::vector<std::optional<std::string>> valuesIn(const IniDocument& doc, const std::vector<IniKey>& keys)
{
    std::vector<std::optional<std::string>> values;
    values.reserve(keys.size());
    for (const IniKey& k : keys)
        values.push_back(valueIn(doc, k.section, k.key));
    return values;
}

} // namespace

std::optional<std::string> iniReadValue(const fs::path& file, std::string_view section, std::string_view key)
{
    return valueIn(load(file), section, key);
}

std::vector<std::optional<std::string>> iniReadValues(const fs::path& file, const std::vector<IniKey>& keys)
{
    return valuesIn(load(file), keys);
}

std::string iniReadString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    auto value = iniReadValue(file, section, key);
    return value ? *value : std::string(defaultValue);
}

std::vector<std::string> iniSectionNames(const fs::path& file)
{
    std::vector<std::string> names;
    const IniDocument doc = load(file);
    for (const Line& line : doc.lines) {
        auto name = sectionOf(line.text);
        if (!name)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || sameName(n, *name);
        if (!seen)
            names.emplace_back(*name);
    }
    return names;
}

std::vector<std::string> iniKeyNames(const fs::path& file, std::string_view section)
{
    std::vector<std::string> names;
    const IniDocument doc = load(file);
    const auto span = findSection(doc, section);
    if (!span)
        return names;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto entry = entryOf(doc.lines[i].text);
        if (!entry)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || sameName(n, entry->key);
        if (!seen)
            names.emplace_back(entry->key);
    }
    return names;
}

namespace {

Status invalidValue(const fs::path& file, std::string_view section, std::string_view key)
{
    return Status::error("valor inválido para [" + std::string(section) + "] " + std::string(key) + " em \"" +
                         file.string() + "\"");
}

Status unreadable(const fs::path& file, int err)
{
    return Status::error("não foi possível ler \"" + file.string() + "\" para gravar: " + std::strerror(err) +
                             "; nada foi gravado",
                         std::error_code(err, std::generic_category()));
}

Status unencodableValue(const fs::path& file, std::string_view section, std::string_view key)
{
    return Status::error("valor de [" + std::string(section) + "] " + std::string(key) +
                         " tem caracteres que a codificação de \"" + file.string() +
                         "\" não guarda; nada foi gravado");
}

bool validEntry(std::string_view section, std::string_view key, std::string_view value)
{
    return !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value) && !trim(key).empty() &&
           !trim(section).empty();
}

// Sets [section] key = value in the loaded document, by the rules above.
void setValue(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string newLine = std::string(trim(key)) + "=" + std::string(value);
    auto span = findSection(doc, section);
    if (!span) {
        ensureLastLineEnds(doc);
        doc.lines.push_back({"[" + std::string(trim(section)) + "]", doc.newline});
        doc.lines.push_back({newLine, doc.newline});
        return;
    }
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto entry = entryOf(doc.lines[i].text);
        if (entry && sameName(entry->key, key)) {
            doc.lines[i].text = std::string(entry->key) + "=" + std::string(value);
            return;
        }
    }
    const size_t at = insertionPoint(doc, *span);
    if (at > 0 && doc.lines[at - 1].end.empty())
        doc.lines[at - 1].end = doc.newline;
    doc.lines.insert(doc.lines.begin() + long(at), Line{newLine, doc.newline});
}

// Removes every line of [section] key from the loaded document; true when
// there was one.
bool removeKey(IniDocument& doc, std::string_view section, std::string_view key)
{
    auto span = findSection(doc, section);
    if (!span)
        return false;
    bool changed = false;
    for (size_t i = span->end; i-- > span->header + 1;) {
        auto entry = entryOf(doc.lines[i].text);
        if (entry && sameName(entry->key, key)) {
            doc.lines.erase(doc.lines.begin() + long(i));
            changed = true;
        }
    }
    return changed;
}

} // namespace

Status iniWriteString(const fs::path& file, std::string_view section, std::string_view key, std::string_view value)
{
    return iniWriteStrings(file, {IniEntry{std::string(section), std::string(key), std::string(value)}});
}

Status iniWriteStrings(const fs::path& file, const std::vector<IniEntry>& entries, IniFileMode mode)
{
    for (const IniEntry& e : entries)
        if (!validEntry(e.section, e.key, e.remove ? std::string_view() : std::string_view(e.value)))
            return invalidValue(file, e.section, e.key);
    return iniUpdateStrings(file, {}, [&](const IniCurrent&) { return entries; }, mode);
}

Status iniUpdateStrings(const fs::path& file, const std::vector<IniKey>& keys,
                        const std::function<std::vector<IniEntry>(const IniCurrent&)>& decide, IniFileMode mode)
{
    const WriteLock lock(file);
    if (!lock.status().ok())
        return lock.status();
    IniDocument doc = load(file);
    if (doc.readError != 0)
        return unreadable(file, doc.readError);
    const std::vector<IniEntry> entries = decide(IniCurrent{doc.exists, valuesIn(doc, keys)});
    for (const IniEntry& e : entries)
        if (!validEntry(e.section, e.key, e.remove ? std::string_view() : std::string_view(e.value)))
            return invalidValue(file, e.section, e.key);
    // Checked against the encoding the file already has: what the code page
    // cannot hold would be written as '?', a value silently changed.
    for (const IniEntry& e : entries)
        if (!canEncodeText(e.section, doc.encoding) || !canEncodeText(e.key, doc.encoding) ||
            (!e.remove && !canEncodeText(e.value, doc.encoding)))
            return unencodableValue(file, e.section, e.key);
    for (const IniEntry& e : entries) {
        if (e.remove)
            removeKey(doc, e.section, e.key);
        else
            setValue(doc, e.section, e.key, e.value);
    }
    return save(file, doc, mode);
}

Status iniDeleteKey(const fs::path& file, std::string_view section, std::string_view key)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};   // nothing to delete, and no lock file left behind
    const WriteLock lock(file);
    if (!lock.status().ok())
        return lock.status();
    IniDocument doc = load(file);
    if (doc.readError != 0)
        return unreadable(file, doc.readError);
    return removeKey(doc, section, key) ? save(file, doc) : Status{};
}

Status iniDeleteSection(const fs::path& file, std::string_view section)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};   // nothing to delete, and no lock file left behind
    const WriteLock lock(file);
    if (!lock.status().ok())
        return lock.status();
    IniDocument doc = load(file);
    if (doc.readError != 0)
        return unreadable(file, doc.readError);
    auto span = findSection(doc, section);
    if (!span)
        return {};
    doc.lines.erase(doc.lines.begin() + long(span->header), doc.lines.begin() + long(span->end));
    return save(file, doc);
}

} // namespace orvek::platform
