// Test helpers for files: every file below a folder with its contents, and
// ZIP archives built from entries given as JSON or as bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include <nlohmann/json.hpp>

#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::testing {

// Every regular file below `folder`: relative generic name -> contents (sorted
// by name); empty when the folder does not exist.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).generic_string()] = readFile(e.path());
    return files;
}

// A ZIP archive of `entries` (name -> contents, names as given), built as the
// API test double's scenarios build theirs.
inline std::string zipOf(const nlohmann::json& entries)
{
    return ApiScenario::fromJson({{"arquivos", {{"p", {{"zip", entries}}}}}}, ".").arquivos.at("p");
}

// A ZIP archive of `entries` (name -> bytes, binary allowed) under their
// names exactly as given, hostile ones included, stored uncompressed, built
// with libzip in memory.
// The entry named `linkName` ("": none) is marked as a Unix symbolic link.
inline std::string zipOfBytes(const std::vector<std::pair<std::string, std::string>>& pEntradas,
                              const std::string& linkName = "")
{
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    zip_source_keep(fonte);
    for (const auto& [nome, texto] : pEntradas) {
        zip_source_t* s = zip_source_buffer(z, texto.data(), texto.size(), 0);
        // Stored, not deflated: a program of tens of megabytes goes in at once.
        const zip_int64_t indice = zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (indice >= 0)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(indice), ZIP_CM_STORE, 0);
        if (indice >= 0 && !linkName.empty() && nome == linkName)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(indice), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(0120777) << 16);
    }
    zip_close(z);
    zip_source_open(fonte);
    zip_source_seek(fonte, 0, SEEK_END);
    const zip_int64_t tamanho = zip_source_tell(fonte);
    zip_source_seek(fonte, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(tamanho), '\0');
    zip_source_read(fonte, bytes.data(), static_cast<zip_uint64_t>(tamanho));
    zip_source_close(fonte);
    zip_source_free(fonte);
    zip_error_fini(&erro);
    return bytes;
}

// As zipOfBytes, plus one entry `linkName` that is a Unix symbolic link to `target`.
inline std::string zipWithLink(std::vector<std::pair<std::string, std::string>> pEntradas,
                               const std::string& linkName, const std::string& target)
{
    pEntradas.emplace_back(linkName, target);
    return zipOfBytes(pEntradas, linkName);
}

// Rewrites the 32-bit field at `localAt` of the local header and at
// `centralAt` of the central header of entry `name` (a damaged or lying
// archive). False unless both headers were found.
inline bool patchEntryHeaders(std::string& zip, const std::string& name, std::size_t localAt, std::size_t centralAt,
                              std::uint32_t value)
{
    int patched = 0;
    for (std::size_t at = zip.find("PK"); at != std::string::npos; at = zip.find("PK", at + 2)) {
        const bool local = zip.compare(at, 4, "PK\x03\x04") == 0;
        const bool central = zip.compare(at, 4, "PK\x01\x02") == 0;
        const std::size_t nameAt = at + (local ? 30 : 46);
        if ((local || central) && zip.compare(nameAt, name.size(), name) == 0) {
            const std::size_t field = at + (local ? localAt : centralAt);
            for (int i = 0; i < 4; ++i)
                zip[field + std::size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
            ++patched;
        }
    }
    return patched == 2;
}

// Rewrites the uncompressed size that the headers of entry `name` declare.
inline bool declareEntrySize(std::string& zip, const std::string& name, std::uint32_t size)
{
    return patchEntryHeaders(zip, name, 22, 24, size);
}

} // namespace orvek::testing
