// The handler that std::terminate calls, in place of the C++ runtime's
// verbose one. That one writes the type of the escaped exception to stderr,
// which a GUI program does not have, and for it the runtime links in its
// whole demangler and printf (a large part of the executable, all of it
// copied into private memory under Wine; bench/README.md, "Where the bytes,
// the memory and the time went"). Ending is all that is left to do, and it
// must end at once (see FatalEnd.h). Linked into Resumora.exe only: test
// programs keep the verbose handler.
#include "FatalEnd.h"

namespace __gnu_cxx {

// Should Windows ever refuse to end the process, the runtime calls abort
// when this returns.
void __verbose_terminate_handler() { resumora::EndAtOnce(); }

}  // namespace __gnu_cxx
