// The plugin and its host at different integrity levels. Windows' User
// Interface Privilege Isolation drops WM_COPYDATA and every message from
// WM_USER up that a process sends to one of a higher level: with the host
// elevated, every request of the plugin is lost (the registration answers 0
// with ERROR_ACCESS_DENIED); with only the plugin elevated, every
// notification of the host is, and the plugin would wait for a Load that
// never comes. Either way the plugin ends, with an exit code of its own and
// one line for a debugger. It never opens its windows' message filter
// (ChangeWindowMessageFilterEx): any program could then drive an elevated
// process.
#pragma once

#include <windows.h>

#include <optional>

#include "ExitCodes.h"

namespace resumora {

// The Win32 functions that reading the levels calls; a test gives its own.
struct TokenFunctions {
  HANDLE(WINAPI* OpenProcess)(DWORD access, BOOL inherit, DWORD processId) = &::OpenProcess;
  BOOL(WINAPI* OpenProcessToken)(HANDLE process, DWORD access, PHANDLE token) = &::OpenProcessToken;
  BOOL(WINAPI* GetTokenInformation)
  (HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, PDWORD needed) = &::GetTokenInformation;
  BOOL(WINAPI* CloseHandle)(HANDLE handle) = &::CloseHandle;
};

// The integrity level of a process: the last sub-authority of its token's
// mandatory label (SECURITY_MANDATORY_MEDIUM_RID, _HIGH_RID, ...). None when
// the token cannot be opened or read.
std::optional<DWORD> IntegrityLevelOf(HANDLE process, const TokenFunctions& functions = {});

enum class LevelComparison {
  SameOrUnknown,  // alike, or one of them could not be read: decides nothing
  HostHigher,
  PluginHigher,
};

// This process against the host's (0: no host found). The host's token is
// read through OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION), which a
// process of a lower level may be granted; its token usually is not, and
// then the registration's answer decides (below).
LevelComparison CompareWithHost(DWORD hostProcessId, const TokenFunctions& functions = {});

// What a registration that failed with `registrationError` (the connector's
// RegistrationError) tells: ERROR_ACCESS_DENIED, the host is higher, but
// only when `hostRemains` (its window still exists after the answer): a
// host that died during the wait leaves the same error, and is no host.
LevelComparison FromRegistrationError(DWORD registrationError, bool hostRemains);

// For levels that differ: writes the line that says which side is elevated
// to `debugOutput` and gives the exit code. None when they do not differ.
std::optional<ExitCode> EndForLevels(LevelComparison comparison, DebugOutput debugOutput = &OutputDebugStringA);

}  // namespace resumora
