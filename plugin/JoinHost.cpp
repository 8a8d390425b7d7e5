#include "JoinHost.h"

namespace resumora {

std::optional<ExitCode> JoinHost(frmResumora& form, const TokenFunctions& tokens, DebugOutput debugOutput) {
  DWORD hostProcess = 0;
  if (HWND host = form.Connector().GetZelmikWindow()) GetWindowThreadProcessId(host, &hostProcess);
  if (auto end = EndForLevels(CompareWithHost(hostProcess, tokens), debugOutput)) return end;
  if (form.FormLoad()) return std::nullopt;
  // A host at a higher level usually keeps its token from us, so that the
  // comparison above could not tell; Windows' answer to the registration can.
  const LevelComparison refusal = FromRegistrationError(form.Connector().RegistrationError());
  return EndForLevels(refusal, debugOutput).value_or(ExitCode::Ended);
}

}  // namespace resumora
