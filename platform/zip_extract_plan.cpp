// Checking an archive's entries and laying out its files: see zip_extract_plan.h.
#include "platform/zip_extract_plan.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/zip_entry_name.h"
#include "platform/text_case.h"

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
class TargetResolver {
public:
    explicit TargetResolver(const fs::path& root) : m_root(root.string())
    {
        while (m_root.size() > 1 && m_root.back() == '/')
            m_root.pop_back();
    }

    // The native path of the first `count` components.
    std::string resolve(const std::vector<std::string>& components, std::size_t count)
    {
        std::string current = m_root;
        std::string key;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& part = components[i];
            key += '/';
            key += asciiLower(part);
            auto known = m_resolved.find(key);
            if (known != m_resolved.end()) {
                current = known->second;
                continue;
            }
            current = current + "/" + existingSpelling(current, part);
            m_resolved.emplace(key, current);
        }
        return current;
    }

private:
    std::string existingSpelling(const std::string& folder, const std::string& name)
    {
        struct stat st;
        if (::lstat((folder + "/" + name).c_str(), &st) == 0)
            return name;
        auto& names = m_listings[folder];
        if (!names) {
            names = std::make_unique<std::unordered_map<std::string, std::string>>();
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string found = it->path().filename().string();
                names->emplace(asciiLower(found), found);
            }
        }
        auto hit = names->find(asciiLower(name));
        return hit == names->end() ? name : hit->second;
    }

    std::string m_root;
    std::unordered_map<std::string, std::string> m_resolved;
    std::unordered_map<std::string, std::unique_ptr<std::unordered_map<std::string, std::string>>> m_listings;
};

Status refuseEntry(const std::string& entry, const std::string& target, const std::string& why)
{
    return Status::error("entrada \"" + entry + "\" recusada: " + why + " (\"" + target + "\")");
}

} // namespace

Result<ZipPlan> planExtraction(zip_t* za, const fs::path& destFolder)
{
    ZipPlan plan;
    TargetResolver resolver(destFolder);
    std::unordered_set<std::string> folders;
    std::unordered_map<std::string, std::size_t> fileAt; // target -> index in plan.files
    const unsigned umaskBits = processUmask();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return Status::error("entrada " + std::to_string(i) + " ilegível: " + zip_strerror(za));
        const std::string name = st.name;
        auto checked = checkZipEntryName(name);
        if (!checked)
            return checked.status();
        zip_uint8_t opsys = ZIP_OPSYS_DEFAULT;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes);
        if (isZipLinkEntry(opsys, attributes))
            return Status::error("entrada \"" + name + "\" recusada: link simbólico");
        if (checked->components.empty())
            continue;

        const std::string target = resolver.resolve(checked->components, checked->components.size());
        // Every folder on the way must be (or become) a folder.
        for (std::size_t k = 0; k + (checked->isDirectory ? 0 : 1) < checked->components.size(); ++k) {
            const std::string parent = resolver.resolve(checked->components, k + 1);
            struct stat ps;
            if ((::lstat(parent.c_str(), &ps) == 0 && !S_ISDIR(ps.st_mode)) || fileAt.count(parent))
                return refuseEntry(name, parent, "há um arquivo com o nome da pasta");
            if (folders.insert(parent).second)
                plan.folders.push_back(parent);
        }
        if (checked->isDirectory)
            continue;

        PlannedFile file;
        file.index = zip_uint64_t(i);
        file.entryName = name;
        file.target = target;
        file.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        file.hasTime = (st.valid & ZIP_STAT_MTIME) != 0;
        file.mtime = st.mtime;
        if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X)
            file.mode = newFileMode((attributes >> 16) & 0777, umaskBits);
        else
            file.mode = newFileMode((attributes & 0x01) ? 0444 : 0644, umaskBits);
        if (folders.count(target))
            return refuseEntry(name, target, "há uma pasta com o nome do arquivo");
        struct stat ts;
        if (::lstat(target.c_str(), &ts) == 0) {
            if (S_ISDIR(ts.st_mode))
                return refuseEntry(name, target, "há uma pasta com o nome do arquivo");
            if (S_ISREG(ts.st_mode)) {
                if ((ts.st_mode & 0222) == 0)
                    return refuseEntry(name, target, "o arquivo existente é somente leitura");
                file.mode = ts.st_mode & 07777; // a program stays executable
            }
        }
        auto same = fileAt.find(target);
        if (same != fileAt.end()) {
            plan.files[same->second] = std::move(file); // the later entry wins
        } else {
            fileAt.emplace(target, plan.files.size());
            plan.files.push_back(std::move(file));
        }
    }
    return plan;
}


} // namespace orvek::platform
