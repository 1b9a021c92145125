// Test helpers for files: every file below a folder with its contents, and
// ZIP archives built from entries given as JSON or as bytes.
#pragma once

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
// names exactly as given, hostile ones included, built with libzip in memory.
inline std::string zipOfBytes(const std::vector<std::pair<std::string, std::string>>& pEntradas)
{
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    zip_source_keep(fonte);
    for (const auto& [nome, texto] : pEntradas) {
        zip_source_t* s = zip_source_buffer(z, texto.data(), texto.size(), 0);
        zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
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

} // namespace orvek::testing
