#include "IntegrityLevel.h"

#include <cstdint>
#include <cstring>

namespace resumora {
namespace {

// A handle from the table's functions, closed by the table's CloseHandle.
class TableHandle {
 public:
  TableHandle(HANDLE handle, const TokenFunctions& functions) : handle_(handle), functions_(functions) {}
  ~TableHandle() {
    if (handle_) functions_.CloseHandle(handle_);
  }
  TableHandle(const TableHandle&) = delete;
  TableHandle& operator=(const TableHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
  const TokenFunctions& functions_;
};

}  // namespace

std::optional<DWORD> IntegrityLevelOf(HANDLE process, const TokenFunctions& functions) {
  HANDLE opened = nullptr;
  if (!functions.OpenProcessToken(process, TOKEN_QUERY, &opened)) return std::nullopt;
  TableHandle token(opened, functions);
  // The label and the one SID it points to, which Windows puts after it.
  alignas(TOKEN_MANDATORY_LABEL) BYTE buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE]{};
  DWORD needed = 0;
  if (!functions.GetTokenInformation(token.Get(), TokenIntegrityLevel, buffer, sizeof buffer, &needed)) {
    return std::nullopt;
  }
  // The SID is read as its documented layout: it must lie in the buffer
  // whole, be a mandatory label (authority 16) and have a sub-authority.
  // (Compared as addresses: the pointer may lie anywhere.)
  const auto first = reinterpret_cast<std::uintptr_t>(reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid);
  const auto start = reinterpret_cast<std::uintptr_t>(buffer) + sizeof(TOKEN_MANDATORY_LABEL);
  const auto end = reinterpret_cast<std::uintptr_t>(buffer) + sizeof buffer;
  if (first < start || first > end || end - first < sizeof(SID)) return std::nullopt;
  const SID& sid = *reinterpret_cast<const SID*>(first);
  const SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  if (sid.Revision != SID_REVISION || sid.SubAuthorityCount == 0 ||
      std::memcmp(&sid.IdentifierAuthority, &label, sizeof label) != 0 ||
      end - first < sizeof(SID) + (sid.SubAuthorityCount - 1u) * sizeof(DWORD)) {
    return std::nullopt;
  }
  return sid.SubAuthority[sid.SubAuthorityCount - 1u];
}

LevelComparison CompareWithHost(DWORD hostProcessId, const TokenFunctions& functions) {
  if (hostProcessId == 0) return LevelComparison::SameOrUnknown;
  const std::optional<DWORD> own = IntegrityLevelOf(GetCurrentProcess(), functions);
  if (!own) return LevelComparison::SameOrUnknown;
  TableHandle host(functions.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, hostProcessId), functions);
  if (!host.Get()) return LevelComparison::SameOrUnknown;
  const std::optional<DWORD> hosts = IntegrityLevelOf(host.Get(), functions);
  if (!hosts || *hosts == *own) return LevelComparison::SameOrUnknown;
  return *hosts > *own ? LevelComparison::HostHigher : LevelComparison::PluginHigher;
}

LevelComparison FromRegistrationError(DWORD registrationError, bool hostRemains) {
  if (!hostRemains) return LevelComparison::SameOrUnknown;
  return registrationError == ERROR_ACCESS_DENIED ? LevelComparison::HostHigher : LevelComparison::SameOrUnknown;
}

std::optional<ExitCode> EndForLevels(LevelComparison comparison, DebugOutput debugOutput) {
  switch (comparison) {
    case LevelComparison::SameOrUnknown: return std::nullopt;
    // One short line: which side is elevated. Windows' UIPI drops what the
    // lower one sends to the higher: the requests to an elevated host, the
    // notifications to an elevated plugin.
    case LevelComparison::HostHigher:
      debugOutput("Resumora: Zelmik runs elevated, Resumora does not; ending.\n");
      return ExitCode::HostElevated;
    case LevelComparison::PluginHigher:
      debugOutput("Resumora: Resumora runs elevated, Zelmik does not; ending.\n");
      return ExitCode::PluginElevated;
  }
  return std::nullopt;
}

}  // namespace resumora
