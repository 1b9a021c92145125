// The check and layout of an archive before it is unpacked: which file goes
// where, with which mode and time. Used by zip_archive.cpp only.
#pragma once

#include <zip.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// One file the archive puts in place. Paths are kept as plain text: a
// std::filesystem::path also keeps its parsed components, which for tens of
// thousands of entries costs more memory than everything else together.
struct PlannedFile {
    zip_uint64_t index = 0;
    std::string entryName;
    std::string target;
    zip_uint64_t size = 0;
    time_t mtime = 0;
    bool hasTime = false;
    unsigned mode = 0644;
};

struct ZipPlan {
    std::vector<std::string> folders; // to create, parents first
    std::vector<PlannedFile> files;   // in archive order; a later entry for one target replaced the earlier
};

// Checks every entry of the open archive against `destFolder` (see extractZip
// in zip_archive.h for the rules) and works out the plan. Reads the folder;
// writes nothing.
Result<ZipPlan> planExtraction(zip_t* za, const std::filesystem::path& destFolder);

} // namespace orvek::platform
