// Test-only: a look into the window subclass registry (Callback.h) for the
// tests of this tree. It is not installed with the host link and is not part
// of its interface; plugins and host-side tools never include it.
//
// The registry's table appears with the first AddSubclass and then stays,
// maybe empty. Entries are numbered from 0 in order of registration.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zelmik::Callback {

// Whether the table exists yet.
bool TableExists();
// Its number of entries; 0 while it does not exist.
std::size_t EntryCount();
// The window and the previous procedure of entry `index`; std::out_of_range
// beyond the last entry.
HWND EntryWindow(std::size_t index);
WNDPROC EntryPrevWndProc(std::size_t index);

}  // namespace zelmik::Callback
