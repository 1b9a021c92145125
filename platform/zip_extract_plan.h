// The check and layout of an archive before it is unpacked: which file goes
// where, with which mode and time. Used by zip_archive.cpp only.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// One file the archive puts in place: a small fixed record. Its entry name
// stays in libzip's directory (zip_get_name) and its target, relative to the
// destination, in the plan's one text of targets, so an archive of many files
// costs about 40 bytes an entry plus its target's length here.
struct PlannedFile {
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;
    time_t mtime = 0;
    std::size_t targetOffset = 0; // in ZipPlan::targets
    std::uint32_t targetLength = 0;
    std::uint16_t mode = 0644;
    bool hasTime = false;
};

struct ZipPlan {
    std::string root;                 // the destination folder, without a trailing '/'
    std::vector<std::string> folders; // to create, parents first
    std::vector<PlannedFile> files;   // in archive order; a later entry for one target replaced the earlier
    std::string targets;              // the files' targets relative to root, one after another

    // The native path `file` is written to.
    std::string target(const PlannedFile& file) const
    {
        return root + "/" + targets.substr(file.targetOffset, file.targetLength);
    }
};

// Checks every entry of the open archive against `destFolder` (see extractZip
// in zip_archive.h for the rules) and works out the plan. Reads the folder;
// writes nothing.
Result<ZipPlan> planExtraction(zip_t* za, const std::filesystem::path& destFolder);

} // namespace orvek::platform
