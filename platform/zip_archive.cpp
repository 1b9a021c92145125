// Packing and safe unpacking of ZIP archives on libzip: see zip_archive.h.
#include "platform/zip_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/file_operations.h"
#include "platform/zip_entry_name.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};

std::string libzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Result<ZipHandle> openForReading(const fs::path& zipFile)
{
    int code = 0;
    zip_t* za = zip_open(zipFile.c_str(), ZIP_RDONLY, &code);
    if (za == nullptr) {
        if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN)
            return Status::error("não foi possível abrir o arquivo ZIP \"" + zipFile.string() + "\": " + libzipError(code));
        return Status::error("arquivo ZIP inválido ou danificado \"" + zipFile.string() + "\": " + libzipError(code));
    }
    return ZipHandle(za);
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// One file the archive puts in place.
struct PlannedFile {
    zip_uint64_t index = 0;
    std::string entryName;
    fs::path target;
    zip_uint64_t size = 0;
    time_t mtime = 0;
    bool hasTime = false;
    unsigned mode = 0644;
};

// Maps entry components onto the folder as Windows would: an existing name in
// any case is reused, and two entries differing only in case meet in one file.
class TargetResolver {
public:
    explicit TargetResolver(fs::path root) : m_root(std::move(root)) {}

    fs::path resolve(const std::vector<std::string>& components)
    {
        fs::path current = m_root;
        std::string key;
        for (const std::string& part : components) {
            key += '/';
            key += asciiLower(part);
            auto known = m_resolved.find(key);
            if (known != m_resolved.end()) {
                current = known->second;
                continue;
            }
            current = current / existingSpelling(current, part);
            m_resolved.emplace(key, current);
        }
        return current;
    }

private:
    std::string existingSpelling(const fs::path& folder, const std::string& name)
    {
        struct stat st;
        if (::lstat((folder / name).c_str(), &st) == 0)
            return name;
        auto& names = m_listings[folder.string()];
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

    fs::path m_root;
    std::unordered_map<std::string, fs::path> m_resolved;
    std::unordered_map<std::string, std::unique_ptr<std::unordered_map<std::string, std::string>>> m_listings;
};

struct Plan {
    std::vector<fs::path> folders;
    std::vector<PlannedFile> files;
};

Status refuseEntry(const std::string& entry, const fs::path& target, const std::string& why)
{
    return Status::error("entrada \"" + entry + "\" recusada: " + why + " (\"" + target.string() + "\")");
}

// Checks every entry and works out what goes where; writes nothing.
Result<Plan> planExtraction(zip_t* za, const fs::path& destFolder)
{
    Plan plan;
    TargetResolver resolver(destFolder);
    std::set<fs::path> folders;
    std::map<fs::path, std::size_t> fileAt; // target -> index in plan.files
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

        const fs::path target = resolver.resolve(checked->components);
        // Every folder on the way must be (or become) a folder.
        fs::path parent = destFolder;
        for (std::size_t k = 0; k + (checked->isDirectory ? 0 : 1) < checked->components.size(); ++k) {
            parent = resolver.resolve({checked->components.begin(), checked->components.begin() + long(k) + 1});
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
        if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X) {
            const unsigned bits = (attributes >> 16) & 0777;
            file.mode = bits != 0 ? bits : 0644;
        } else {
            file.mode = (attributes & 0x01) ? 0444 : 0644;
        }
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

// Streams one entry to a temporary name beside its target and renames it over.
Status extractFile(zip_t* za, const PlannedFile& file, std::vector<char>& buffer)
{
    FileOperations& ops = fileOperations();
    const auto where = [&](const std::string& what) {
        return "entrada \"" + file.entryName + "\": " + what;
    };
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(za, file.index, 0));
    if (!in)
        return Status::error(where(std::string("não foi possível ler: ") + zip_strerror(za)));

    Status status;
    fs::path temp;
    std::unique_ptr<WritableFile> out;
    for (int attempt = 0; attempt < 5 && !out; ++attempt) {
        temp = file.target.parent_path() /
               ("." + file.target.filename().string() + ".orvek-" + std::to_string(::getpid()) + "-" +
                std::to_string(file.index) + "-" + std::to_string(attempt) + ".tmp");
        auto created = ops.createFile(temp, file.mode);
        if (created)
            out = std::move(created.value());
        else
            status = created.status();
    }
    if (!out)
        return Status::error(where(status.message()), status.code());

    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            status = Status::error(where(std::string("arquivo ZIP danificado: ") + zip_file_strerror(in.get())));
            break;
        }
        if (n == 0)
            break;
        status = out->write(buffer.data(), std::size_t(n));
        if (!status.ok()) {
            status = Status::error(where(status.message()), status.code());
            break;
        }
        total += zip_uint64_t(n);
    }
    if (status.ok() && total != file.size)
        status = Status::error(where("arquivo ZIP danificado: tamanho diferente do registrado"));
    if (status.ok()) {
        status = out->close();
        if (!status.ok())
            status = Status::error(where(status.message()), status.code());
    }
    if (status.ok() && file.hasTime) {
        status = ops.setModificationTime(temp, std::chrono::system_clock::from_time_t(file.mtime));
        if (!status.ok())
            status = Status::error(where(status.message()), status.code());
    }
    if (status.ok()) {
        status = ops.replaceFile(temp, file.target);
        if (!status.ok())
            status = Status::error(where(status.message()), status.code());
    }
    if (!status.ok()) {
        out.reset();
        (void)ops.removeFile(temp);
    }
    return status;
}

} // namespace

Status createZip(const fs::path& zipFile, const std::vector<fs::path>& files)
{
    if (files.empty()) {
        // libzip writes nothing for an empty archive; the callers expect a
        // file, so write the bare end-of-directory record.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        FileOperations& ops = fileOperations();
        const fs::path temp = zipFile.parent_path() / ("." + zipFile.filename().string() + ".orvek-new.tmp");
        (void)ops.removeFile(temp);
        auto out = ops.createFile(temp, 0644);
        if (!out)
            return Status::error("não foi possível criar o arquivo ZIP \"" + zipFile.string() + "\": " +
                                 out.status().message());
        Status s = out.value()->write(kEmptyZip, sizeof kEmptyZip);
        if (s.ok())
            s = out.value()->close();
        if (s.ok())
            s = ops.replaceFile(temp, zipFile);
        if (!s.ok())
            (void)ops.removeFile(temp);
        return s;
    }
    int code = 0;
    ZipHandle za(zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        return Status::error("não foi possível criar o arquivo ZIP \"" + zipFile.string() + "\": " + libzipError(code));
    for (const fs::path& file : files) {
        zip_source_t* source = zip_source_file(za.get(), file.c_str(), 0, 0);
        if (source == nullptr)
            return Status::error("não foi possível ler \"" + file.string() + "\": " + zip_strerror(za.get()));
        const std::string name = file.filename().string();
        const zip_int64_t index = zip_file_add(za.get(), name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return Status::error("não foi possível incluir \"" + file.string() + "\" no arquivo ZIP: " +
                                 zip_strerror(za.get()));
        }
        zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        struct stat st;
        if (::stat(file.c_str(), &st) == 0)
            zip_file_set_external_attributes(za.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | (st.st_mode & 0777)) << 16);
    }
    if (zip_close(za.get()) != 0)
        return Status::error("não foi possível gravar o arquivo ZIP \"" + zipFile.string() + "\": " +
                             zip_strerror(za.get()));
    (void)za.release(); // zip_close freed it
    return {};
}

Status extractZip(const fs::path& zipFile, const fs::path& destFolder)
{
    auto opened = openForReading(zipFile);
    if (!opened)
        return opened.status();
    auto plan = planExtraction(opened->get(), destFolder);
    if (!plan)
        return plan.status();

    FileOperations& ops = fileOperations();
    for (const fs::path& folder : plan->folders)
        if (Status s = ops.createDirectories(folder); !s.ok())
            return s;

    // Large entries first, so the longest one starts at once; small files are
    // shared out over a few readers, each with its own handle on the archive.
    std::vector<PlannedFile>& files = plan.value().files;
    std::stable_sort(files.begin(), files.end(),
                     [](const PlannedFile& a, const PlannedFile& b) { return a.size > b.size; });
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = files.size() < 64 ? 1u : std::min(4u, hardware);

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex firstErrorLock;
    Status firstError;
    auto work = [&](zip_t* za) {
        std::vector<char> buffer(256 * 1024);
        for (std::size_t i = next.fetch_add(1); i < files.size() && !failed; i = next.fetch_add(1)) {
            Status s = extractFile(za, files[i], buffer);
            if (!s.ok()) {
                std::lock_guard<std::mutex> lock(firstErrorLock);
                if (!failed.exchange(true))
                    firstError = s;
            }
        }
    };

    std::vector<ZipHandle> handles;
    for (unsigned w = 1; w < workers; ++w) {
        auto more = openForReading(zipFile);
        if (!more)
            break;
        handles.push_back(std::move(more.value()));
    }
    std::vector<std::thread> threads;
    for (ZipHandle& handle : handles)
        threads.emplace_back(work, handle.get());
    work(opened->get());
    for (std::thread& t : threads)
        t.join();
    return failed ? firstError : Status();
}

} // namespace orvek::platform
