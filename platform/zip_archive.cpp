// Packing ZIP archives on libzip and unpacking them safely with the kit's own
// reader: see zip_archive.h.
#include "platform/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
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

Status extractZip(const fs::path& zipFile, const fs::path& destFolder)
{
    auto opened = ZipDirectory::open(zipFile);
    if (!opened)
        return opened.status();
    ZipDirectory& archive = opened.value();
    auto plan = planExtraction(archive, destFolder);
    if (!plan)
        return plan.status();

    FileOperations& ops = fileOperations();
    // The sizes the entries declare are all they may unpack to (EntryReader
    // stops any entry there), so their sum is checked before anything is written.
    std::uint64_t declared = 0;
    for (const PlannedFile& file : plan->files)
        declared = file.size > UINT64_MAX - declared ? UINT64_MAX : declared + file.size;
    auto space = ops.availableSpace(destFolder);
    if (!space)
        return space.status();
    if (declared > *space)
        return Status::error("arquivo ZIP \"" + zipFile.string() + "\" recusado: " + std::to_string(declared) +
                             " bytes a descompactar, " + std::to_string(*space) + " livres em \"" +
                             destFolder.string() + "\"");
    for (const std::string& folder : plan->folders)
        if (Status s = ops.createDirectories(folder); !s.ok())
            return s;

    // One reader inflates the entries in archive order while one writer
    // thread checks their CRC and writes them: a small file goes to it whole,
    // since creating, dating and renaming a file costs about as much as
    // inflating it, a large one a block at a time, so the CRC and the writes
    // of one block overlap the inflating of the next. More writers shorten the
    // wall time a little on a fast disk, at the price of more CPU time and
    // memory; a few small files are written without a thread.
    constexpr std::uint64_t kThreadFor = 256 << 10;
    const std::vector<PlannedFile>& files = plan->files;
    const bool threaded = files.size() >= 64 || std::any_of(files.begin(), files.end(), [&](const PlannedFile& f) {
                              return f.size >= kThreadFor;
                          });
    ZipFileWriter writer(*plan, threaded);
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

} // namespace orvek::platform
