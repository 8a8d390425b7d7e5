// A plugin process that nobody sees must never wait for a click: a message
// box or an error dialog would keep it alive, registered with a host that no
// longer hears it and holding the single-instance guard, so that no new
// Resumora can start. Set first of all, before anything can fail.
#pragma once

namespace resumora {

// Sends the C runtime's error messages (msvcrt's abort, its other runtime
// errors) to the standard error, which a GUI program does not have, instead
// of a message box: abort then ends the process at once with exit code 3.
// And asks Windows for neither its critical-error box (a drive without its
// disk) nor its Windows Error Reporting dialog after a crash: the process
// fails the call, or ends, at once.
void SilenceErrorDialogs();

}  // namespace resumora
