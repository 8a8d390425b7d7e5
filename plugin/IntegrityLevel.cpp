#include "IntegrityLevel.h"

#include <cstddef>
#include <cstdint>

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

bool IsMandatoryLabel(PSID sid) {
  const SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
  for (std::size_t i = 0; i < sizeof label.Value; ++i) {
    if (authority->Value[i] != label.Value[i]) return false;
  }
  return *GetSidSubAuthorityCount(sid) >= 1;
}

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
  const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
  // The SID must lie in the buffer whole before anything of it is read.
  // (As addresses: the pointer may lie anywhere.)
  const auto first = reinterpret_cast<std::uintptr_t>(sid);
  const auto start = reinterpret_cast<std::uintptr_t>(buffer) + sizeof(TOKEN_MANDATORY_LABEL);
  const auto end = reinterpret_cast<std::uintptr_t>(buffer) + sizeof buffer;
  if (first < start || first > end || end - first < GetSidLengthRequired(1)) return std::nullopt;
  if (end - first < GetSidLengthRequired(*GetSidSubAuthorityCount(sid))) return std::nullopt;
  if (!IsValidSid(sid) || !IsMandatoryLabel(sid)) return std::nullopt;
  return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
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

LevelComparison FromRegistrationError(DWORD registrationError) {
  return registrationError == ERROR_ACCESS_DENIED ? LevelComparison::HostHigher : LevelComparison::SameOrUnknown;
}

std::optional<ExitCode> EndForLevels(LevelComparison comparison, DebugOutput debugOutput) {
  switch (comparison) {
    case LevelComparison::SameOrUnknown: return std::nullopt;
    case LevelComparison::HostHigher:
      debugOutput(
          "Resumora: Zelmik runs elevated (at a higher integrity level than Resumora), so Windows drops "
          "Resumora's requests to it; Resumora ends. Run both alike.\n");
      return ExitCode::HostElevated;
    case LevelComparison::PluginHigher:
      debugOutput(
          "Resumora: Resumora runs elevated (at a higher integrity level than Zelmik), so Windows drops "
          "Zelmik's notifications to it; Resumora ends. Run both alike.\n");
      return ExitCode::PluginElevated;
  }
  return std::nullopt;
}

}  // namespace resumora
