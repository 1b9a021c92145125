// Packing ZIP archives on libzip and unpacking them safely with the kit's own
// reader: see zip_archive.h.
#include "platform/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_operations.h"
#include "platform/stop_request.h"
#include "platform/zip_directory.h"
#include "platform/zip_entry_reader.h"
#include "platform/zip_extract_plan.h"
#include "platform/zip_file_writer.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::string libzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The message of a failure in an entry, named as the archive names it: the
// name is read again from the directory, as the plan does not keep it.
std::string entryMessage(ZipDirectory& archive, std::uint64_t recordOffset, const std::string& what)
{
    auto entry = archive.entryAt(recordOffset);
    return "entrada \"" + (entry ? entry->name : std::to_string(recordOffset)) + "\": " + what;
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

namespace {

// The declared sizes are all the files may unpack to (ZipEntryReader stops
// any entry there), so their sum is checked before anything is written.
Status checkSpace(const fs::path& zipFile, const ZipPlan& plan, const fs::path& folder)
{
    std::uint64_t declared = 0;
    for (const PlannedFile& file : plan.files)
        declared = file.size > UINT64_MAX - declared ? UINT64_MAX : declared + file.size;
    auto space = fileOperations().availableSpace(folder);
    if (!space)
        return space.status();
    if (declared > *space)
        return Status::error("arquivo ZIP \"" + zipFile.string() + "\" recusado: " + std::to_string(declared) +
                             " bytes a descompactar, " + std::to_string(*space) + " livres em \"" +
                             folder.string() + "\"");
    return {};
}

// Writes every file of the plan. One reader inflates the entries in archive
// order and computes their CRC; one writer thread writes the small files
// meanwhile (creating, dating and renaming a file costs about as much as
// inflating it). A large file is written by the reader itself: handing its
// blocks to another core costs more than the write calls. More writers
// shorten the wall time a little on a fast disk, at the price of more CPU
// time and memory; a few files are written without a thread.
Status unpack(ZipDirectory& archive, const ZipPlan& plan, ZipFileWriter::StagedName staged)
{
    const std::vector<PlannedFile>& files = plan.files;
    const bool threaded = files.size() >= 64;
    ZipFileWriter writer(plan, threaded, std::move(staged));
    ZipEntryReader reader(archive);
    for (const PlannedFile& file : files) {
        if (writer.hasFailed())
            break;
        // A service asked to stop ends the unpack between two files; what was
        // written stays whole, and the caller's work folder is emptied anyway.
        if (stopRequested()) {
            writer.fail(file, Status::error("descompactação interrompida: parada solicitada"));
            break;
        }
        ZipFileWriter::Output out(writer, file);
        Status s = reader.read(file, out);
        if (!s.ok())
            writer.fail(file, std::move(s));
        out.close(s.ok());
    }
    const PlannedFile* failedFile = nullptr;
    Status status = writer.finish(&failedFile);
    if (!status.ok() && failedFile != nullptr)
        return Status::error(entryMessage(archive, failedFile->recordOffset, status.message()), status.code());
    return status;
}

} // namespace

Status extractZip(const fs::path& zipFile, const fs::path& destFolder)
{
    auto opened = ZipDirectory::open(zipFile);
    if (!opened)
        return opened.status();
    ZipDirectory& archive = opened.value();
    auto plan = planExtraction(archive, destFolder);
    if (!plan)
        return plan.status();
    if (Status s = checkSpace(zipFile, *plan, destFolder); !s.ok())
        return s;
    for (const std::string& folder : plan->folders)
        if (Status s = fileOperations().createDirectories(folder); !s.ok())
            return s;
    return unpack(archive, *plan, {});
}

struct ZipTopLevelFiles::State {
    fs::path file;
    ZipDirectory archive;
    ZipPlan plan;
};

ZipTopLevelFiles::ZipTopLevelFiles(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ZipTopLevelFiles::ZipTopLevelFiles(ZipTopLevelFiles&&) noexcept = default;
ZipTopLevelFiles& ZipTopLevelFiles::operator=(ZipTopLevelFiles&&) noexcept = default;
ZipTopLevelFiles::~ZipTopLevelFiles() = default;

Result<ZipTopLevelFiles> ZipTopLevelFiles::open(const fs::path& zipFile)
{
    auto opened = ZipDirectory::open(zipFile);
    if (!opened)
        return opened.status();
    auto plan = planTopLevelFiles(opened.value());
    if (!plan)
        return plan.status();
    return ZipTopLevelFiles(std::unique_ptr<State>(new State{zipFile, std::move(opened.value()), std::move(*plan)}));
}

std::size_t ZipTopLevelFiles::size() const { return m_state->plan.files.size(); }

std::string_view ZipTopLevelFiles::name(std::size_t index) const
{
    const PlannedFile& file = m_state->plan.files[index];
    return std::string_view(m_state->plan.targets).substr(file.targetOffset, file.targetLength);
}

unsigned ZipTopLevelFiles::mode(std::size_t index) const { return m_state->plan.files[index].mode; }

Status ZipTopLevelFiles::extract(const std::function<Staged(std::size_t index)>& where)
{
    const ZipPlan& plan = m_state->plan;
    if (plan.files.empty())
        return {};
    if (Status s = checkSpace(m_state->file, plan, fs::path(where(0).path).parent_path()); !s.ok())
        return s;
    return unpack(m_state->archive, plan, [&where](std::size_t index) {
        Staged staged = where(index);
        return ZipFileWriter::Staged{std::move(staged.path), staged.mode};
    });
}

} // namespace orvek::platform
