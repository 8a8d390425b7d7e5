#include "ErrorDialogs.h"

#include <windows.h>

#include <cstdlib>

namespace resumora {

void SilenceErrorDialogs() {
  _set_error_mode(_OUT_TO_STDERR);
  // Added to what the launcher handed down, which a child inherits.
  const UINT inherited = SetErrorMode(0);
  SetErrorMode(inherited | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace resumora
