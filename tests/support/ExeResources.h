// An executable's resources read from its file, as Windows reads them: the
// raw bytes of a resource, its manifests as activation contexts, and its
// version resource. For the tests of Resumora.exe and of the template's
// plugins; header only, as each test program needs a different part.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace exe_resources {

// The wide forms of the numbered types (RT_* are narrow in these builds).
inline const LPCWSTR kIconImage = MAKEINTRESOURCEW(3);
inline const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);
inline const LPCWSTR kVersion = MAKEINTRESOURCEW(16);
inline const LPCWSTR kManifest = MAKEINTRESOURCEW(24);

// For messages: the paths and fields read here are ASCII.
inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A resource type or name: its number, or -1 for a string-named one.
inline long Number(LPCWSTR typeOrName) {
  return IS_INTRESOURCE(typeOrName) ? static_cast<long>(reinterpret_cast<ULONG_PTR>(typeOrName)) : -1;
}

inline BOOL CALLBACK AddType(HMODULE, LPWSTR type, LONG_PTR param) {
  reinterpret_cast<std::set<long>*>(param)->insert(Number(type));
  return TRUE;
}

inline BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  reinterpret_cast<std::set<long>*>(param)->insert(Number(name));
  return TRUE;
}

inline std::set<long> ResourceTypes(HMODULE module) {
  std::set<long> types;
  EnumResourceTypesW(module, AddType, reinterpret_cast<LONG_PTR>(&types));
  return types;
}

inline std::set<long> ResourceNames(HMODULE module, LPCWSTR type) {
  std::set<long> names;
  EnumResourceNamesW(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

// The executable mapped for its resources only: none of its code runs, and
// it may be of the other pointer size.
class ResourceFile {
 public:
  explicit ResourceFile(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
    // Wine maps no image of the other pointer size (error 193), but reads
    // its resources from the file mapped as plain data.
    if (!module_) module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  ~ResourceFile() {
    if (module_) FreeLibrary(module_);
  }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  HMODULE Get() const { return module_; }

  // The resource's bytes; empty when it is not there.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

// A manifest resource of the file as the activation context Windows makes of it.
class ActivationContext {
 public:
  ActivationContext(const std::wstring& path, int resourceId) : path_(path) {
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path_.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(resourceId);
    context_ = CreateActCtxW(&request);
    error_ = context_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  ~ActivationContext() {
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;

  HANDLE Get() const { return context_; }
  DWORD Error() const { return error_; }

  // A windowsSettings value, or "(none)" when the manifest has no such setting.
  std::wstring Setting(const wchar_t* nameSpace, const wchar_t* name) const {
    wchar_t value[128]{};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, context_, nameSpace, name, value, ARRAYSIZE(value), &written)) return L"(none)";
    return value;
  }

  // The run level asked for, and whether UI access is: false when the query fails.
  bool RunLevel(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION& runLevel) const {
    runLevel = {};
    return QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof(runLevel),
                        nullptr) != FALSE;
  }

  // The GUIDs of the supportedOS entries, upper case, sorted; `error` tells
  // what went wrong when the answer could not be read.
  std::vector<std::wstring> SupportedSystems(std::string& error) const {
    // Two layouts: Windows 7's elements are a GUID and a type (20 bytes each,
    // from offset 4); Windows 10 and Wine add a 64-bit MaxVersionTested (32
    // bytes each, from offset 8). The size written tells which one came.
    alignas(8) char buffer[1024]{};
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext, buffer, sizeof(buffer),
                      &written)) {
      error = "QueryActCtxW fails, error " + std::to_string(GetLastError());
      return {};
    }
    DWORD count = 0;
    memcpy(&count, buffer, sizeof(count));
    size_t first = 0, stride = 0;
    if (written == 4 + count * 20) {
      first = 4, stride = 20;
    } else if (written == 8 + count * 32) {
      first = 8, stride = 32;
    } else {
      error = std::to_string(count) + " elements in " + std::to_string(written) + " bytes";
      return {};
    }
    std::vector<std::wstring> systems;
    for (DWORD i = 0; i < count; ++i) {
      GUID id;
      DWORD type;
      memcpy(&id, buffer + first + i * stride, sizeof(id));
      memcpy(&type, buffer + first + i * stride + sizeof(id), sizeof(type));
      if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) systems.push_back(GuidText(id));
    }
    std::sort(systems.begin(), systems.end());
    return systems;
  }

 private:
  static std::wstring GuidText(const GUID& id) {
    wchar_t text[40]{};
    swprintf(text, ARRAYSIZE(text), L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2,
             id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
             id.Data4[7]);
    return text;
  }

  std::wstring path_;
  HANDLE context_;
  DWORD error_;
};

class Activation {
 public:
  explicit Activation(HANDLE context) : active_(ActivateActCtx(context, &cookie_) != FALSE) {}
  ~Activation() {
    if (active_) DeactivateActCtx(0, cookie_);
  }
  Activation(const Activation&) = delete;
  Activation& operator=(const Activation&) = delete;
  bool Active() const { return active_; }

 private:
  ULONG_PTR cookie_ = 0;
  bool active_;
};

// The file that LoadLibrary gives for comctl32 while the context is active,
// in lower case; empty when none loads.
inline std::wstring CommonControlsFile(HANDLE context) {
  Activation activation(context);
  if (!activation.Active()) return L"(context not activated)";
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  if (!comctl) return {};
  wchar_t path[MAX_PATH]{};
  GetModuleFileNameW(comctl, path, MAX_PATH);
  FreeLibrary(comctl);
  std::wstring file(path);
  std::transform(file.begin(), file.end(), file.begin(), towlower);
  return file;
}

// Where Windows (and Wine) keep Common Controls 6: its side-by-side folder.
// Its DllGetVersion says 6 on Windows but 5.81 under Wine, whose two copies
// are one build, so the folder is what tells them apart.
inline constexpr wchar_t kCommonControls6[] = L"\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.";

// Windows 7, 8, 8.1 and 10 (which also stands for 11), as SupportedSystems
// gives them.
inline const std::vector<std::wstring> kWindows7To11 = {L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",   // 8.1
                                                        L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",   // 7
                                                        L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",   // 8
                                                        L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}"};  // 10, 11

// What every process manifest of this project's programs says, as Windows
// reads it: run as the user who starts it, on Windows 7 to 11, aware of each
// monitor's DPI.
inline void ExpectProcessSettings(const ActivationContext& context) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  ASSERT_TRUE(context.RunLevel(runLevel)) << "no run level, error " << GetLastError();
  EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(runLevel.UiAccess, 0u);

  std::string error;
  EXPECT_EQ(context.SupportedSystems(error), kWindows7To11) << error;

  EXPECT_EQ(context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
  EXPECT_EQ(context.Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
}

// The file's version resource, as GetFileVersionInfo reads it.
class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool Empty() const { return data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // The language and code page of the one string table, e.g. 0x04B00409.
  DWORD Translation() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) return 0;
    return *static_cast<const DWORD*>(value);
  }

  // A field of the US English Unicode string table, or "(none)".
  std::string Field(const wchar_t* name) const {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), query.c_str(), &value, &length) || !value) return "(none)";
    return Narrow(static_cast<const wchar_t*>(value));
  }

 private:
  std::vector<char> data_;
};

// A field of the version resource's string table and the text it must hold.
struct VersionField {
  const wchar_t* name;
  std::string expected;
};

// The version resource of an application of version major.minor.patch, in
// US English and Unicode, with these fields.
inline void ExpectVersion(const VersionInfo& info, unsigned major, unsigned minor, unsigned patch,
                          const std::vector<VersionField>& fields) {
  ASSERT_FALSE(info.Empty()) << "no version resource";
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD ms = MAKELONG(minor, major);
  const DWORD ls = MAKELONG(0, patch);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(info.Translation(), MAKELONG(0x0409, 1200));
  for (const VersionField& field : fields) {
    EXPECT_EQ(info.Field(field.name), field.expected) << "version field " << Narrow(field.name);
  }
}

// A piece of text that a manifest must have, or must not.
struct TextRule {
  const char* what;
  const char* text;
  bool present;
};

inline void ExpectRules(const std::string& manifest, const std::vector<TextRule>& rules) {
  for (const TextRule& rule : rules) {
    bool found = manifest.find(rule.text) != std::string::npos;
    EXPECT_EQ(found, rule.present) << rule.what << ": " << (rule.present ? "missing " : "must not have ") << rule.text;
  }
}

}  // namespace exe_resources
