// What a process's exit code says, for a plugin that ended before it
// registered: the loader's and the runtime's codes in words, and the DLLs
// that an executable imports, read from its bytes. Pure: no system call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hostsim {

// 0xC0000135 -> "a DLL was not found"; nullopt for a code that the table
// does not know (a plugin's own exit code).
std::optional<std::string> ExitCodeMeaning(std::uint32_t code);

// The names of the DLLs that a PE executable's import directory names, in
// its order; empty for bytes that are no PE image, or whose import
// directory lies outside them. Reads nothing beyond `image`.
std::vector<std::string> ImportedDlls(std::span<const std::uint8_t> image);

}  // namespace hostsim
