// The service manager's registry: see service_registry.h.
#include "platform/service_registry.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/win_path.h"

namespace orvek::platform {
namespace fs = std::filesystem;
namespace {

// Keeps the installed services on disk as one folder of small text files per service, with no
// state held in memory. Reads build on one another: entry() checks the name and parses the record,
// storedStatus() parses the state beside it, status() compares that with the live process in
// /proc, and queryState() reduces the outcome to one code. Writers hand a whole file to
// writeAtomically(), so readers need no lock; writeStatus() takes StatusLock because it may
// compare before it writes. The entry file decides whether a service exists, so install() writes
// it last and uninstall() removes it first.
constexpr const char* kEntryFile = "service.conf";
constexpr const char* kStatusFile = "status";
constexpr const char* kLockFile = "lock";
constexpr const char* kStartErrorFile = "start_error";
// Counted in bytes, not letters: an accented letter in UTF-8 uses two of them.
constexpr size_t kStartErrorMax = 4000;

// Takes the error number as a value because callers must save errno before cleaning up: close and
// unlink may change it. The generic category lets a caller compare the code with std::errc values.
Status errnoStatus(const std::string& what, int err)
{
    return Status::error(what + ": " + ::strerror(err), std::error_code(err, std::generic_category()));
}

// Writes `contents` to a temporary file beside `file`, flushes it to disk and
// renames it over `file`.
Status writeAtomically(const fs::path& file, const std::string& contents, mode_t mode = 0644)
{
    // The temporary file must sit in the same folder, since rename cannot cross file systems. The
    // leading dot keeps it apart from the real names.
    std::string tmp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the XXXXXX inside `tmp` itself, so later calls use the real name. It
    // creates the file with mode 0600, hence the fchmod before the rename makes it visible to
    // other users.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoStatus("não foi possível gravar \"" + file.string() + "\"", errno);
    ::fchmod(fd, mode);
    size_t done = 0;
    // write may take less than it was given. With 22 bytes to write and 10 taken, `done` becomes
    // 10 and the next turn sends the remaining 12. A signal before anything was written just
    // repeats the turn.
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return errnoStatus("não foi possível gravar \"" + file.string() + "\"", err);
        }
        done += static_cast<size_t>(n);
    }
    // The flush comes before the rename so that the final name is not given to data still waiting
    // to be written. close is checked too, because some file systems report a failed write only
    // there.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return errnoStatus("não foi possível gravar \"" + file.string() + "\"", err);
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return errnoStatus("não foi possível gravar \"" + file.string() + "\"", err);
    }
    return Status();
}

// Reads a file of key=value lines; every line must be one, keys only once,
// values without control characters.
Result<std::map<std::string, std::string>> readKeyValues(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return errnoStatus("não foi possível ler \"" + file.string() + "\"", errno ? errno : ENOENT);
    std::map<std::string, std::string> values;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The first '=' splits the line, so a value may contain more of them: "a=b=c" gives key
        // "a" and value "b=c". An empty value is accepted, an empty key is not.
        const size_t eq = line.find('=');
        bool bad = eq == std::string::npos || eq == 0;
        // The unsigned type matters: with a signed char, the bytes of accented UTF-8 letters would
        // be negative and count as below 0x20. A carriage return is refused, so files with CRLF
        // line ends do not parse.
        for (unsigned char c : line)
            bad = bad || c < 0x20 || c == 0x7f;
        // emplace inserts nothing when the key is already there, which is how a repeated key is
        // caught. An empty file gives an empty map and no error; callers find out by counting the
        // keys.
        if (bad || !values.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
            return Status::error("registro de serviço inválido: \"" + file.string() + "\", linha " +
                                 std::to_string(number));
    }
    return values;
}

// Accepts digits alone, so a sign, a space or an empty text gives no value. The limit of nine
// digits keeps the sum within an int: the largest input, 999999999, is below 2147483647.
std::optional<int> parseInt(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool hasControl(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Joins the name as it stands, so it must have passed isValidName first, either directly or
// through entry(). Otherwise "../x" would lead out of the services folder.
fs::path serviceFolder(std::string_view name) { return ServiceRegistry::folder() / std::string(name); }

// The start of `pid` (clock ticks since boot, field 22 of /proc/<pid>/stat,
// which any user may read); 0 when the process is gone. With the pid it names
// one process for good: a reused pid has a later start.
unsigned long long processStartTime(int pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');   // the name may hold spaces and parentheses
    if (close == std::string::npos)
        return 0;
    // What follows the last ')' begins with field 3, the state letter, which is why the count
    // starts at 3. For "12 (a) b) S 1 ..." the first word read is "S".
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

// An exclusive flock on the service's lock file, held while alive. The file is
// root's alone: a user who could open it could hold the flock and freeze every
// start, stop and report of the service.
class StatusLock {
public:
    explicit StatusLock(const fs::path& folder)
    {
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile; an inherited copy
        // would hold the flock after this object closed its own. O_NOFOLLOW makes the open fail if
        // the name is a symbolic link.
        m_fd = ::open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        // A lock file left by an older kit may still be readable by all.
        ::fchmod(m_fd, 0600);
        // flock waits for the current holder, and a signal can break that wait, so EINTR tries
        // again.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StatusLock()
    {
        // Closing the descriptor also releases the flock; no separate unlock is needed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

fs::path ServiceRegistry::folder() { return orvekRoot() / "services"; }

// The name becomes a folder name, so '/' must not pass, and "." and ".." are refused although
// their characters are allowed. The ranges are spelled out so that the result does not depend on
// the locale, as isalnum would.
bool ServiceRegistry::isValidName(std::string_view name)
{
    if (name.empty() || name.size() > 80 || name == "." || name == "..")
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool ServiceRegistry::isPrivileged() { return ::geteuid() == 0; }

// All checks run before the first write, so a refused install leaves nothing on disk.
Status ServiceRegistry::install(const ServiceEntry& e)
{
    if (!isValidName(e.name))
        return Status::error("nome de serviço inválido: \"" + e.name + "\" (só letras, dígitos, '_', '-' e '.')");
    if (!isPrivileged())
        return Status::error("só o administrador (root) pode instalar o serviço " + e.name,
                             std::make_error_code(std::errc::operation_not_permitted));
    if (!e.executable.is_absolute() || !fs::is_regular_file(e.executable))
        return Status::error("executável do serviço " + e.name + " não encontrado: \"" + e.executable.string() + "\"");
    // Values are written one per line. A display name holding "a\nexecutable=/x" would put a
    // second executable line into the entry, which readKeyValues then refuses as a repeated key.
    // The name needs no check here, as isValidName already excludes control characters.
    if (hasControl(e.displayName) || hasControl(e.executable.string()) || hasControl(e.startType))
        return Status::error("dados do serviço " + e.name + " com caracteres de controle");

    const fs::path dir = serviceFolder(e.name);
    std::error_code ec;
    // An existing services folder is no error here. The service's own folder is left to mkdir
    // below, which does fail when it exists.
    fs::create_directories(folder(), ec);
    if (ec)
        return Status::error("não foi possível criar \"" + folder().string() + "\": " + ec.message(), ec);
    // mkdir is the atomic claim of the name: two installs cannot both win.
    if (::mkdir(dir.c_str(), 0755) != 0) {
        const int err = errno;
        if (err == EEXIST)
            return Status::error("o serviço " + e.name + " já está instalado",
                                 std::make_error_code(std::errc::file_exists));
        return errnoStatus("não foi possível criar \"" + dir.string() + "\"", err);
    }
    // The status goes first because the entry makes the service visible: whoever finds the entry
    // also finds a status to read.
    Status s = writeAtomically(dir / kStatusFile, "state=1\npid=0\n");
    if (s.ok())
        s = writeAtomically(dir / kEntryFile, "name=" + e.name + "\ndisplay_name=" + e.displayName +
                                                  "\nexecutable=" + e.executable.string() +
                                                  "\nstart_type=" + e.startType + "\n");
    // Gives the claimed name back; a folder left behind would make the next install report the
    // service as already installed.
    if (!s.ok())
        fs::remove_all(dir, ec);
    return s;
}

Status ServiceRegistry::uninstall(std::string_view name)
{
    if (!isValidName(name))
        return Status::error("nome de serviço inválido: \"" + std::string(name) + "\"");
    if (!isPrivileged())
        return Status::error("só o administrador (root) pode desinstalar o serviço " + std::string(name),
                             std::make_error_code(std::errc::operation_not_permitted));
    const fs::path dir = serviceFolder(name);
    if (!fs::exists(dir / kEntryFile))
        return Status::error("o serviço " + std::string(name) + " não está instalado",
                             std::make_error_code(std::errc::no_such_file_or_directory));
    // Only a status that was read and shows a live process blocks the removal. A garbage status
    // gives an error instead, so a damaged service can still be uninstalled.
    auto st = status(name);
    if (st.ok() && isLiveState(st->state))
        return Status::error("o serviço " + std::string(name) + " está em execução (pid " + std::to_string(st->pid) +
                             "); pare-o antes de desinstalar");
    // The entry goes first: from that moment the service reads as not installed.
    if (::unlink((dir / kEntryFile).c_str()) != 0)
        return errnoStatus("não foi possível remover \"" + (dir / kEntryFile).string() + "\"", errno);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return Status();
}

std::vector<std::string> ServiceRegistry::names()
{
    std::vector<std::string> out;
    std::error_code ec;
    // A missing or unreadable folder sets `ec` at once, so the loop does not run and the list is
    // empty.
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A folder without an entry, such as one from an install still under way, is passed over.
        // The error this check may leave in `ec` does not end the loop, because increment(ec) sets
        // it anew before the condition is tested.
        if (isValidName(name) && fs::is_regular_file(it->path() / kEntryFile, ec))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

Result<ServiceEntry> ServiceRegistry::entry(std::string_view name)
{
    if (!isValidName(name))
        return Status::error("nome de serviço inválido: \"" + std::string(name) + "\"");
    const fs::path file = serviceFolder(name) / kEntryFile;
    if (!fs::exists(file))
        return Status::error("o serviço " + std::string(name) + " não está instalado",
                             std::make_error_code(std::errc::no_such_file_or_directory));
    auto kv = readKeyValues(file);
    if (!kv)
        return kv.status();
    const auto& m = *kv;
    ServiceEntry e;
    // Copies the value of a key and tells whether it was there, so the checks below can be
    // chained.
    auto need = [&](const char* key, std::string& out) {
        auto it = m.find(key);
        if (it == m.end())
            return false;
        out = it->second;
        return true;
    };
    std::string exe;
    // Four keys found and a size of four together mean exactly these keys and no others. The
    // recorded name must match the folder's, so a folder copied or renamed by hand is refused.
    if (!need("name", e.name) || !need("display_name", e.displayName) || !need("executable", exe) ||
        !need("start_type", e.startType) || m.size() != 4 || e.name != name || exe.empty() || exe[0] != '/')
        return Status::error("registro de serviço inválido: \"" + file.string() + "\"");
    e.executable = exe;
    return e;
}

Result<ServiceStatus> ServiceRegistry::storedStatus(std::string_view name)
{
    auto e = entry(name);
    if (!e)
        return e.status();
    const fs::path file = serviceFolder(name) / kStatusFile;
    auto kv = readKeyValues(file);
    if (!kv)
        return kv.status();
    const auto& m = *kv;
    const auto stateAt = m.find("state");
    const auto pidAt = m.find("pid");
    const std::optional<int> state = stateAt != m.end() ? parseInt(stateAt->second) : std::nullopt;
    const std::optional<int> pid = pidAt != m.end() ? parseInt(pidAt->second) : std::nullopt;
    // A missing or unparsable state becomes 0, which lies outside 1 to 7, so the range check below
    // rejects it along with the other bad codes.
    const int stateCode = state.value_or(0);
    // "start" came later: a status without it is still read.
    const auto startAt = m.find("start");
    // Begins as 0, meaning unknown, for a status without the key. An unusable text turns it into
    // nullopt, which is an error and not the same as 0.
    std::optional<unsigned long long> start = 0;
    if (startAt != m.end()) {
        const std::string& t = startAt->second;
        // Twenty digits is the length of the largest 64-bit value, 18446744073709551615. The digit
        // test is needed because strtoull alone would accept a leading minus sign or space.
        start = !t.empty() && t.size() <= 20 && t.find_first_not_of("0123456789") == std::string::npos
                    ? std::optional<unsigned long long>(std::strtoull(t.c_str(), nullptr, 10))
                    : std::nullopt;
    }
    // The expected number of keys depends on whether "start" is present: three with it, two
    // without. An extra key therefore fails even if the known ones are correct.
    if (!pid || !start || m.size() != (startAt != m.end() ? 3u : 2u) || stateCode < 1 || stateCode > 7)
        return Status::error("registro de serviço inválido: \"" + file.string() + "\"");
    return ServiceStatus{static_cast<ServiceState>(stateCode), *pid, *start};
}

Result<ServiceStatus> ServiceRegistry::status(std::string_view name)
{
    auto e = entry(name);
    if (!e)
        return e.status();
    auto st = storedStatus(name);
    if (!st)
        return st;
    // The correction is made on a copy and the file stays as it was. If the file says kRunning
    // with pid 4242 and that process has gone, the caller gets kStopped with pid 0 while
    // storedStatus still returns kRunning.
    ServiceStatus s = *st;
    // A live state whose process is gone (or is some other program now) is a
    // dead service: it crashed, or was killed, without reporting.
    if (isLiveState(s.state) && !(s.pid > 0 && isServiceProcess(s.pid, e->executable, s.startTime)))
        s = ServiceStatus{ServiceState::kStopped, 0};
    return s;
}

ServiceState ServiceRegistry::queryState(std::string_view name)
{
    if (!isValidName(name))
        return ServiceState::kNotInstalled;
    std::error_code ec;
    // A services folder that exists but cannot be listed or entered is told apart from a missing
    // one, which falls through to kNotInstalled below.
    if (fs::exists(folder(), ec) && ::access(folder().c_str(), R_OK | X_OK) != 0)
        return ServiceState::kManagerUnavailable;
    if (!fs::exists(serviceFolder(name) / kEntryFile, ec))
        return ServiceState::kNotInstalled;
    auto st = status(name);
    if (!st)
        return ServiceState::kQueryFailed;
    return st->state;
}

Status ServiceRegistry::writeStatus(std::string_view name, const ServiceStatus& st, int onlyIfPidNot)
{
    auto e = entry(name);
    if (!e)
        return e.status();
    const fs::path dir = serviceFolder(name);
    // Taken before the stored status is read and held until the new file is in place. Otherwise
    // another writer could report in between and have its state overwritten.
    StatusLock lock(dir);
    if (!lock.ok())
        return errnoStatus("não foi possível abrir \"" + (dir / kLockFile).string() + "\"", errno);
    // The default of -1 turns the comparison off, while 0 is a real value that matches a stored
    // pid of 0. A status that cannot be read does not match, so it is replaced.
    if (onlyIfPidNot >= 0) {
        auto stored = storedStatus(name);
        if (stored && stored->pid == onlyIfPidNot)
            return Status();
    }
    // The status stays readable by all, so any user may query the service; only
    // root writes it.
    return writeAtomically(dir / kStatusFile, "state=" + std::to_string(static_cast<int>(st.state)) +
                                                   "\npid=" + std::to_string(st.pid) +
                                                   "\nstart=" + std::to_string(processStartTime(st.pid)) + "\n");
}

Status ServiceRegistry::writeStartError(std::string_view name, std::string_view text)
{
    auto e = entry(name);
    if (!e)
        return e.status();
    const fs::path file = serviceFolder(name) / kStartErrorFile;
    if (text.empty()) {
        std::error_code ec;
        fs::remove(file, ec);
        return Status();
    }
    // Lines of printable text (one a problem): shown on a terminal as they stand.
    std::string lines;
    for (char c : text.substr(0, kStartErrorMax)) {
        if (c == '\n' && !lines.empty() && lines.back() != '\n')
            lines += '\n';
        else if (c != '\n')
            lines += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return writeAtomically(file, lines + "\n");
}

std::string ServiceRegistry::startError(std::string_view name)
{
    if (!isValidName(name))
        return {};
    std::ifstream in(serviceFolder(name) / kStartErrorFile, std::ios::binary);
    std::string text(kStartErrorMax + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(std::min<size_t>(static_cast<size_t>(in.gcount()), kStartErrorMax));
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool ServiceRegistry::isServiceProcess(int pid, const fs::path& executable, unsigned long long startTime)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    {
        // A zombie has ended; only its parent has not reaped it yet.
        std::ifstream stat(proc + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = all.rfind(')');
        if (close != std::string::npos && close + 2 < all.size() && (all[close + 2] == 'Z' || all[close + 2] == 'X'))
            return false;
    }
    // The process the manager started (or that reported itself) is the
    // service whatever its program file is called now: the updater renames
    // the file to ".old" under a process that may still be running.
    if (startTime != 0 && processStartTime(pid) == startTime)
        return true;
    char buf[4096];
    const ssize_t n = ::readlink((proc + "/exe").c_str(), buf, sizeof buf - 1);
    if (n < 0 || startTime != 0)
        return false;   // a recorded process that is gone, or a pid some other process took over
    // A status of an older kit, without the start: the image decides.
    std::string link(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (link.size() > deleted.size() && link.compare(link.size() - deleted.size(), deleted.size(), deleted) == 0)
        link.resize(link.size() - deleted.size());
    std::error_code ec;
    const fs::path want = fs::weakly_canonical(executable, ec);
    return link == (ec ? executable.string() : want.string());
}

} // namespace orvek::platform
