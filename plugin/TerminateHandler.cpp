// The handler that std::terminate calls, in place of the C++ runtime's
// verbose one. That one writes the type of the escaped exception to stderr,
// which a GUI program does not have, and for it the runtime links in its
// whole demangler and printf (about 75 KB of the executable, all of it copied
// into private memory under Wine). Ending is all that is left to do either
// way. Linked into Resumora.exe only: test programs keep the verbose handler.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
