// Joining the host, once the process holds its instance guard and has made
// its windows: the integrity levels first (see IntegrityLevel.h), then the
// form's load, which registers.
#pragma once

#include <optional>

#include "ExitCodes.h"
#include "IntegrityLevel.h"
#include "frmResumora.h"

namespace resumora {

// None when the form is loaded and the message loop should run; otherwise
// the code the process ends with: ExitCode::Ended when no host was found, it
// refused, or it was gone by the time its answer came; HostElevated or
// PluginElevated when the levels differ (then one line has gone to
// `debugOutput`). A plugin found higher than its host ends before it
// registers; one whose registration Windows dropped (ERROR_ACCESS_DENIED,
// with the host's window still there) ends instead of registering.
std::optional<ExitCode> JoinHost(frmResumora& form, const TokenFunctions& tokens = {},
                                 DebugOutput debugOutput = &OutputDebugStringA);

}  // namespace resumora
