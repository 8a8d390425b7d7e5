/*
 * Ends the current process with code 3 through the caller's function table.
 */
#include "FatalEnd.h"

#include "ExitCodes.h"

namespace resumora {

void EndAtOnce(const ProcessEndFunctions& functions) {
  functions.TerminateProcess(GetCurrentProcess(), ToUint(ExitCode::FatalError));
}

}  // namespace resumora
