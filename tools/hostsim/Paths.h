// Paths given on the command line or in scripts. Under Wine, tests hand over
// POSIX paths; Wine can name them as paths on one of its drives.
#pragma once

#include <string>

namespace hostsim {

// A path starting with '/' becomes the DOS path Wine gives it; any other path,
// or any path on Windows itself, is returned unchanged.
std::string DosPath(const std::string& path);

// Whole-file reading and writing; the write goes through a temporary file in
// the same folder so that a crash never leaves half a file.
bool ReadWholeFile(const std::string& path, std::string& content);
bool WriteWholeFile(const std::string& path, const std::string& content);

}  // namespace hostsim
