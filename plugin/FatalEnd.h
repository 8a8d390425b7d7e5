// How the plugin ends on a fatal error (std::terminate): at once, with
// TerminateProcess on itself. Not std::abort: on Windows the C runtime's
// abort can show a message box in a GUI program, which would keep a process
// that nobody sees waiting for a click, registered with a host that no
// longer hears it.
#pragma once

#include <windows.h>

namespace resumora {

// The one Win32 function that ending calls; a test gives its own.
struct ProcessEndFunctions {
  BOOL(WINAPI* TerminateProcess)(HANDLE process, UINT exitCode) = &::TerminateProcess;
};

// Ends this process with ExitCode::FatalError, running nothing else: no
// atexit list, no DLL detach, no destructor. With the real function it does
// not return.
void EndAtOnce(const ProcessEndFunctions& functions = {});

}  // namespace resumora
