// What the bench reads of an executable file without running it.
#pragma once

#include <string>

namespace bench {

// The size of a file in bytes, or -1.
long long FileSize(const std::string& path);
// The DLLs that a PE image imports, separated by spaces; empty when the file
// cannot be read as one.
std::string ImportedDlls(const std::string& path);

}  // namespace bench
