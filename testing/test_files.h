// Test helpers for files: every file below a folder with its contents, and a
// ZIP archive built from entries given as JSON.
#pragma once

#include <filesystem>
#include <map>
#include <string>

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

} // namespace orvek::testing
