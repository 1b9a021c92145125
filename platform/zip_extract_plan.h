// The check and layout of an archive before it is unpacked: which file goes
// where, with which mode and time. Used by zip_archive.cpp only.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// One file the archive puts in place: a small fixed record, all that is kept
// of its entry. Its name is read again from the central directory when a
// message needs it (recordOffset) and its target, relative to the
// destination, stays in the plan's one text of targets, so an archive of many
// files costs 64 bytes an entry plus its target's length here.
struct PlannedFile {
    std::uint64_t recordOffset = 0;      // of the entry in the central directory
    std::uint64_t localHeaderOffset = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    time_t mtime = 0;
    std::size_t targetOffset = 0; // in ZipPlan::targets
    std::uint32_t targetLength = 0;
    std::uint32_t crc = 0;
    std::uint16_t mode = 0644;
    bool isDeflated = false; // else stored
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

class ZipDirectory;

// Checks every entry of the archive against `destFolder` (see extractZip in
// zip_archive.h for the rules; an encrypted entry, or one of a method other
// than stored and deflated, is refused too) and works out the plan. Reads the
// archive's directory and the folder; writes nothing.
Result<ZipPlan> planExtraction(ZipDirectory& archive, const std::filesystem::path& destFolder);

// The plain files at the archive's top level (entries in a folder, folders
// and hidden names ".x" left out, as a folder listing leaves them out), for
// an unpack straight to names the caller picks: `targets` holds their bare
// names, `root` is empty. Every entry is checked as planExtraction checks it
// wherever it goes (name, link, encryption, method, shared data); two names
// differing only in case are one file, the later entry's under the first
// spelling. Reads the archive's directory only.
Result<ZipPlan> planTopLevelFiles(ZipDirectory& archive);

} // namespace orvek::platform
