// Why this process cannot read a file that is there: the text names the file,
// the user the process runs as, the system's reason and the file's owner and
// mode, so a reader sees at once that it is a question of rights.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvek::platform {

// `"<file>" não pode ser lido pelo usuário <name> (uid <n>): <reason> (dono
// uid <n>, modo <ooo>)`, or nullopt when the file opens for reading. A folder
// counts as unreadable; a FIFO is opened without waiting for a writer.
std::optional<std::string> unreadableReason(const std::filesystem::path& file);

} // namespace orvek::platform
