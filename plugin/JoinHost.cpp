#include "JoinHost.h"

namespace resumora {

std::optional<ExitCode> JoinHost(frmResumora& form, const TokenFunctions& tokens, DebugOutput debugOutput) {
  DWORD hostProcess = 0;
  if (HWND host = form.Connector().GetZelmikWindow()) GetWindowThreadProcessId(host, &hostProcess);
  if (auto end = EndForLevels(CompareWithHost(hostProcess, tokens), debugOutput)) return end;
  if (form.FormLoad()) return std::nullopt;
  // A host at a higher level usually keeps its token from us, so that the
  // comparison above could not tell; Windows' answer to the registration can,
  // while the host is still there: one that died during the wait leaves the
  // same error behind (a window lasts no longer than its process).
  const zelmik::Zelmik& connector = form.Connector();
  const bool hostRemains = connector.HostWnd() && IsWindow(connector.HostWnd());
  const LevelComparison refusal = FromRegistrationError(connector.RegistrationError(), hostRemains);
  return EndForLevels(refusal, debugOutput).value_or(ExitCode::Ended);
}

}  // namespace resumora
