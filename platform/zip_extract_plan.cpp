// Checking an archive's entries and laying out its files: see zip_extract_plan.h.
#include "platform/zip_extract_plan.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/text_case.h"
#include "platform/zip_directory.h"
#include "platform/zip_entry_name.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

// The process umask, read without changing it where Linux shows it
// (/proc/self/status); otherwise set and put back at once.
unsigned processUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return unsigned(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception&) {
                break;
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return unsigned(mask) & 0777;
}

// The mode of a new file from an entry: the entry's permission bits (0644
// when it carries none) less the umask, and never writable by everyone.
unsigned newFileMode(unsigned entryBits, unsigned umaskBits)
{
    const unsigned bits = entryBits != 0 ? entryBits : 0644;
    return bits & ~umaskBits & ~unsigned(S_IWOTH) & 0777;
}

// Maps entry components onto the folder as Windows would: an existing name in
// any case is reused, and two entries differing only in case meet in one file.
// Paths are relative to the root. Folders are remembered (a few per archive,
// whatever its number of files); a file's own name costs one lstat, and a
// folder is listed only when a name is missing in its exact spelling.
class TargetResolver {
public:
    explicit TargetResolver(std::string root) : m_root(std::move(root)) {}

    // The relative path of the folder made of the first `count` components.
    std::string folder(const std::vector<std::string>& components, std::size_t count)
    {
        std::string current;
        std::string key;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& part = components[i];
            key += '/';
            key += asciiLower(part);
            auto known = m_folders.find(key);
            if (known != m_folders.end()) {
                current = known->second;
                continue;
            }
            current = join(current, existingSpelling(current, part));
            m_folders.emplace(key, current);
        }
        return current;
    }

    // The relative path of the file named by all components, in the folder
    // `folderPath` their parents resolve to; a folder the archive or the
    // disk already spells otherwise gives its spelling.
    std::string file(const std::vector<std::string>& components, const std::string& folderPath)
    {
        std::string key;
        for (const std::string& part : components)
            key += '/' + asciiLower(part);
        auto known = m_folders.find(key);
        if (known != m_folders.end())
            return known->second;
        return join(folderPath, existingSpelling(folderPath, components.back()));
    }

    std::string native(const std::string& relative) const { return m_root + "/" + relative; }

    // The lstat of `relative` when it was the last path existingSpelling
    // found, else a fresh one; false when nothing is there.
    bool lastStat(const std::string& relative, struct stat& st)
    {
        if (relative == m_lastFound) {
            st = m_lastStat;
            return true;
        }
        return ::lstat(native(relative).c_str(), &st) == 0;
    }

private:
    static std::string join(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : folder + "/" + name;
    }

    std::string existingSpelling(const std::string& folder, const std::string& name)
    {
        m_lastFound = join(folder, name);
        if (::lstat(native(m_lastFound).c_str(), &m_lastStat) == 0)
            return name;
        m_lastFound.clear();
        auto& names = m_listings[folder];
        if (!names) {
            names = std::make_unique<std::unordered_map<std::string, std::string>>();
            std::error_code ec;
            for (fs::directory_iterator it(native(folder), ec), end; !ec && it != end; it.increment(ec)) {
                const std::string found = it->path().filename().string();
                names->emplace(asciiLower(found), found);
            }
        }
        auto hit = names->find(asciiLower(name));
        return hit == names->end() ? name : hit->second;
    }

    std::string m_root;
    std::string m_lastFound; // the last path found in its exact spelling, and its lstat
    struct stat m_lastStat {};
    std::unordered_map<std::string, std::string> m_folders;
    std::unordered_map<std::string, std::unique_ptr<std::unordered_map<std::string, std::string>>> m_listings;
};

// Where each entry's bytes lie, from its local header to the end of its
// compressed data (the header counted at its 30 fixed bytes): two entries may
// not share any, or a small archive could unpack one block of data many
// times over. 24 bytes an entry while the plan is made.
class Extents {
public:
    explicit Extents(ZipDirectory& archive) : m_archive(archive)
    {
        m_extents.reserve(std::size_t(archive.declaredCount()));
    }

    void add(const ZipDirectoryEntry& entry)
    {
        constexpr std::uint64_t kLocalHeader = 30;
        const std::uint64_t end = entry.localHeaderOffset + kLocalHeader;
        m_extents.push_back({entry.localHeaderOffset,
                             end < entry.localHeaderOffset || entry.compressedSize > UINT64_MAX - end
                                 ? UINT64_MAX
                                 : end + entry.compressedSize,
                             entry.recordOffset});
    }

    // The first entry whose bytes overlap another's, refused.
    Status check()
    {
        std::sort(m_extents.begin(), m_extents.end(), [](const Extent& a, const Extent& b) { return a.from < b.from; });
        for (std::size_t k = 1; k < m_extents.size(); ++k) {
            if (m_extents[k].from >= m_extents[k - 1].to)
                continue;
            const auto name = [&](std::uint64_t recordOffset) {
                auto entry = m_archive.entryAt(recordOffset);
                return entry ? entry->name : std::to_string(recordOffset);
            };
            return Status::error("entrada \"" + name(m_extents[k].recordOffset) +
                                 "\" recusada: seus dados se sobrepõem aos da entrada \"" +
                                 name(m_extents[k - 1].recordOffset) + "\"");
        }
        m_extents = {};
        return {};
    }

private:
    struct Extent {
        std::uint64_t from, to, recordOffset;
    };
    ZipDirectory& m_archive;
    std::vector<Extent> m_extents;
};

// The checks of an entry that hold wherever it is unpacked: its name, no
// link, and for a file no encryption and a known method.
Result<ZipEntryPath> checkEntry(const ZipDirectoryEntry& entry)
{
    const std::string& name = entry.name;
    auto checked = checkZipEntryName(name);
    if (!checked)
        return checked.status();
    if (isZipLinkEntry(entry.opsys, entry.externalAttributes))
        return Status::error("entrada \"" + name + "\" recusada: link simbólico");
    if (checked->isDirectory || checked->components.empty())
        return checked;
    if (entry.flags & 0x0001)
        return Status::error("entrada \"" + name + "\" recusada: criptografada");
    if (entry.method != 0 && entry.method != 8)
        return Status::error("entrada \"" + name + "\" recusada: método de compressão " +
                             std::to_string(entry.method) + " não suportado");
    return checked;
}

// The mode of a new file from its entry.
std::uint16_t entryMode(const ZipDirectoryEntry& entry, unsigned umaskBits)
{
    const std::uint32_t attributes = entry.externalAttributes;
    if (entry.opsys == ZIP_OPSYS_UNIX || entry.opsys == ZIP_OPSYS_OS_X)
        return std::uint16_t(newFileMode((attributes >> 16) & 0777, umaskBits));
    return std::uint16_t(newFileMode((attributes & 0x01) ? 0444 : 0644, umaskBits));
}

// The fixed record of a file entry.
PlannedFile plannedFile(const ZipDirectoryEntry& entry, unsigned umaskBits)
{
    PlannedFile file;
    file.recordOffset = entry.recordOffset;
    file.localHeaderOffset = entry.localHeaderOffset;
    file.compressedSize = entry.compressedSize;
    file.size = entry.size;
    file.crc = entry.crc;
    file.isDeflated = entry.method == 8;
    file.mtime = entry.mtime;
    file.mode = entryMode(entry, umaskBits);
    return file;
}

// The files of a plan found by their target in any case: only a hash and an
// index an entry, since the targets' text is in plan.targets.
class PlannedTargets {
public:
    explicit PlannedTargets(ZipPlan& plan) : m_plan(plan) {}

    PlannedFile* find(const std::string& relative)
    {
        auto [from, to] = m_at.equal_range(hash(relative));
        for (auto it = from; it != to; ++it) {
            PlannedFile& file = m_plan.files[it->second];
            if (equalsIgnoringCase(std::string_view(m_plan.targets).substr(file.targetOffset, file.targetLength), relative))
                return &file;
        }
        return nullptr;
    }

    // Adds `file` for `target`; a file planned already for it (`same`, from
    // find) is replaced, keeping its spelling: the later entry wins.
    void put(PlannedFile file, const std::string& target, PlannedFile* same)
    {
        if (same != nullptr) {
            file.targetOffset = same->targetOffset;
            file.targetLength = same->targetLength;
            *same = file;
            return;
        }
        file.targetOffset = m_plan.targets.size();
        file.targetLength = std::uint32_t(target.size());
        m_plan.targets += target;
        m_at.emplace(hash(target), m_plan.files.size());
        m_plan.files.push_back(file);
    }

private:
    static std::size_t hash(const std::string& relative) { return std::hash<std::string>{}(asciiLower(relative)); }
    ZipPlan& m_plan;
    std::unordered_multimap<std::size_t, std::size_t> m_at;
};

// The end of a plan's walk: its failure, or entries sharing their data;
// otherwise the plan, trimmed.
Result<ZipPlan> finished(const Status& walked, Extents& extents, ZipPlan plan)
{
    if (!walked.ok())
        return walked;
    if (Status shared = extents.check(); !shared.ok())
        return shared;
    plan.targets.shrink_to_fit();
    plan.files.shrink_to_fit();
    return plan;
}

Status refuseEntry(const std::string& entry, const std::string& target, const std::string& why)
{
    return Status::error("entrada \"" + entry + "\" recusada: " + why + " (\"" + target + "\")");
}

} // namespace

Result<ZipPlan> planExtraction(ZipDirectory& archive, const fs::path& destFolder)
{
    ZipPlan plan;
    plan.root = destFolder.string();
    while (plan.root.size() > 1 && plan.root.back() == '/')
        plan.root.pop_back();
    TargetResolver resolver(plan.root);
    std::unordered_set<std::string> folders;                           // relative
    PlannedTargets planned(plan);
    const unsigned umaskBits = processUmask();
    Extents extents(archive);
    // Reserved once: the declared count is bounded by the directory's size.
    plan.files.reserve(std::size_t(archive.declaredCount()));
    Status walked = archive.forEachEntry([&](const ZipDirectoryEntry& entry) -> Status {
        const std::string& name = entry.name;
        extents.add(entry);
        auto checked = checkEntry(entry);
        if (!checked)
            return checked.status();
        const std::vector<std::string>& parts = checked->components;
        if (parts.empty())
            return {};

        // Every folder on the way must be (or become) a folder; each is
        // checked once, when the archive first names it.
        const std::size_t depth = parts.size() - (checked->isDirectory ? 0 : 1);
        for (std::size_t k = 0; k < depth; ++k) {
            const std::string parent = resolver.folder(parts, k + 1);
            if (folders.count(parent))
                continue;
            struct stat ps;
            if ((::lstat(resolver.native(parent).c_str(), &ps) == 0 && !S_ISDIR(ps.st_mode)) || planned.find(parent))
                return refuseEntry(name, resolver.native(parent), "há um arquivo com o nome da pasta");
            folders.insert(parent);
            plan.folders.push_back(resolver.native(parent));
        }
        if (checked->isDirectory)
            return {};

        PlannedFile* same = nullptr;
        std::string target = resolver.file(parts, resolver.folder(parts, depth));
        if ((same = planned.find(target)) != nullptr)
            target = plan.targets.substr(same->targetOffset, same->targetLength);
        PlannedFile file = plannedFile(entry, umaskBits);
        if (folders.count(target))
            return refuseEntry(name, resolver.native(target), "há uma pasta com o nome do arquivo");
        struct stat ts;
        if (resolver.lastStat(target, ts)) {
            if (S_ISDIR(ts.st_mode))
                return refuseEntry(name, resolver.native(target), "há uma pasta com o nome do arquivo");
            if (S_ISREG(ts.st_mode)) {
                if ((ts.st_mode & 0222) == 0)
                    return refuseEntry(name, resolver.native(target), "o arquivo existente é somente leitura");
                file.mode = std::uint16_t(ts.st_mode & 07777); // a program stays executable
            }
        }
        planned.put(file, target, same);
        return {};
    });
    return finished(walked, extents, std::move(plan));
}

Result<ZipPlan> planTopLevelFiles(ZipDirectory& archive)
{
    ZipPlan plan;
    Extents extents(archive);
    PlannedTargets planned(plan);
    const unsigned umaskBits = processUmask();
    Status walked = archive.forEachEntry([&](const ZipDirectoryEntry& entry) -> Status {
        extents.add(entry);
        auto checked = checkEntry(entry);
        if (!checked)
            return checked.status();
        const std::vector<std::string>& parts = checked->components;
        if (checked->isDirectory || parts.size() != 1 || parts[0].front() == '.')
            return {}; // in a folder, or hidden: not one of the package's files
        const std::string& name = parts[0];
        planned.put(plannedFile(entry, umaskBits), name, planned.find(name)); // the later entry wins, under the first spelling
        return {};
    });
    return finished(walked, extents, std::move(plan));
}

} // namespace orvek::platform
