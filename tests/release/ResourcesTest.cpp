// Resumora.exe's resources read from the built file, as Windows reads them:
// the resource types and names, both manifests (as text and as the
// activation contexts Windows makes of them), the version resource against
// the project's version, and every image of the icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "ResourceIds.h"

namespace {

// The wide forms of the numbered types (RT_* are narrow in this build).
const LPCWSTR kIconImage = MAKEINTRESOURCEW(3);
const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);
const LPCWSTR kVersion = MAKEINTRESOURCEW(16);
const LPCWSTR kManifest = MAKEINTRESOURCEW(24);

std::wstring PluginPath() {
  wchar_t path[MAX_PATH]{};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"Resumora.exe";
}

// The executable mapped for its resources only: none of its code runs.
class ResourceFile {
 public:
  ResourceFile()
      : module_(
            LoadLibraryExW(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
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

// For messages: the paths and fields here are ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A resource type or name: its number, or -1 for a string-named one.
long Number(LPCWSTR typeOrName) {
  return IS_INTRESOURCE(typeOrName) ? static_cast<long>(reinterpret_cast<ULONG_PTR>(typeOrName)) : -1;
}

BOOL CALLBACK AddType(HMODULE, LPWSTR type, LONG_PTR param) {
  reinterpret_cast<std::set<long>*>(param)->insert(Number(type));
  return TRUE;
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  reinterpret_cast<std::set<long>*>(param)->insert(Number(name));
  return TRUE;
}

std::set<long> ResourceTypes(HMODULE module) {
  std::set<long> types;
  EnumResourceTypesW(module, AddType, reinterpret_cast<LONG_PTR>(&types));
  return types;
}

std::set<long> ResourceNames(HMODULE module, LPCWSTR type) {
  std::set<long> names;
  EnumResourceNamesW(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

TEST(Resources, OnlyNumberedTypesAndTheNamesTheCodeUses) {
  ResourceFile file;
  ASSERT_NE(file.Get(), nullptr) << "cannot open Resumora.exe beside this test, error " << GetLastError();
  // A string-named type (-1) is what windres makes of RT_MANIFEST when the
  // script lacks windows.h: Windows would never find such a manifest.
  EXPECT_EQ(ResourceTypes(file.Get()),
            (std::set<long>{3 /* RT_ICON */, 14 /* RT_GROUP_ICON */, 16 /* RT_VERSION */, 24 /* RT_MANIFEST */}));
  EXPECT_EQ(ResourceNames(file.Get(), kManifest),
            (std::set<long>{RESUMORA_PROCESS_MANIFEST_ID, RESUMORA_THEMED_CONTROLS_MANIFEST_ID}));
  // Windows reads manifest 1 of an executable when it starts the process, and
  // keeps the IDs up to 16 for itself (2 and 3 mean something to it in a
  // DLL): any other manifest lives above them.
  EXPECT_EQ(RESUMORA_PROCESS_MANIFEST_ID, 1);
  for (long id : ResourceNames(file.Get(), kManifest)) {
    if (id == RESUMORA_PROCESS_MANIFEST_ID) continue;
    EXPECT_GT(id, 16) << "manifest " << id << " has an ID Windows reserves";
  }
  EXPECT_EQ(ResourceNames(file.Get(), kIconGroup), (std::set<long>{RESUMORA_ICON_ID}));
  EXPECT_EQ(ResourceNames(file.Get(), kVersion), (std::set<long>{1}));
}

// ---- The manifests as text ------------------------------------------------

struct TextRule {
  const char* what;
  const char* text;
  bool present;
};

void ExpectRules(const std::string& manifest, const std::vector<TextRule>& rules) {
  for (const TextRule& rule : rules) {
    bool found = manifest.find(rule.text) != std::string::npos;
    EXPECT_EQ(found, rule.present) << rule.what << ": " << (rule.present ? "missing " : "must not have ") << rule.text;
  }
}

TEST(Resources, ProcessManifestText) {
  ResourceFile file;
  std::string manifest = file.Bytes(kManifest, MAKEINTRESOURCEW(RESUMORA_PROCESS_MANIFEST_ID));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST " << RESUMORA_PROCESS_MANIFEST_ID;
  ExpectRules(
      manifest,
      {
          {"runs as the user who starts it", R"(<requestedExecutionLevel level="asInvoker")", true},
          {"Windows 7", R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)", true},
          {"Windows 8", R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)", true},
          {"Windows 8.1", R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)", true},
          {"Windows 10 and 11", R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)", true},
          {"per-monitor on 8.1, system-aware before",
           R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)", true},
          {"Per-Monitor V2 on Windows 10",
           R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
           true},
          {"the protocol's text is ANSI: the code page stays the system's", "<activeCodePage", false},
          {"comctl32 6 only around the dialog's controls, not in every start", "Common-Controls", false},
          {"no dependency loaded into every start", "<dependency", false},
      });
}

TEST(Resources, ThemedControlsManifestText) {
  ResourceFile file;
  std::string manifest = file.Bytes(kManifest, MAKEINTRESOURCEW(RESUMORA_THEMED_CONTROLS_MANIFEST_ID));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST " << RESUMORA_THEMED_CONTROLS_MANIFEST_ID;
  ExpectRules(manifest, {
                            {"the dependency", "<dependentAssembly>", true},
                            {"Common Controls", R"(name="Microsoft.Windows.Common-Controls")", true},
                            {"version 6", R"(version="6.0.0.0")", true},
                            {"Microsoft's key", R"(publicKeyToken="6595b64144ccf1df")", true},
                            {"32-bit", R"(processorArchitecture="x86")", true},
                            {"nothing for the process: that is manifest 1's", "<trustInfo", false},
                            {"nothing for the process: that is manifest 1's", "<windowsSettings", false},
                            {"nothing for the process: that is manifest 1's", "<compatibility", false},
                        });
}

// ---- The manifests as Windows reads them ----------------------------------

class ActivationContext {
 public:
  explicit ActivationContext(int resourceId) : path_(PluginPath()) {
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

 private:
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

std::wstring GuidText(const GUID& id) {
  wchar_t text[40]{};
  swprintf(text, ARRAYSIZE(text), L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
           id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

TEST(Resources, ProcessManifestAsWindowsReadsIt) {
  ActivationContext context(RESUMORA_PROCESS_MANIFEST_ID);
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << "Windows rejects manifest 1, error " << context.Error();

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, RunlevelInformationInActivationContext, &runLevel,
                           sizeof(runLevel), nullptr));
  EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(runLevel.UiAccess, 0u);

  // Two layouts: Windows 7's elements are a GUID and a type (20 bytes each,
  // from offset 4); Windows 10 and Wine add a 64-bit MaxVersionTested (32
  // bytes each, from offset 8). The size written tells which one came.
  alignas(8) char buffer[1024]{};
  SIZE_T written = 0;
  ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, CompatibilityInformationInActivationContext, buffer,
                           sizeof(buffer), &written));
  DWORD count = 0;
  memcpy(&count, buffer, sizeof(count));
  size_t first = 0, stride = 0;
  if (written == 4 + count * 20) {
    first = 4, stride = 20;
  } else if (written == 8 + count * 32) {
    first = 8, stride = 32;
  }
  ASSERT_NE(stride, 0u) << count << " elements in " << written << " bytes";
  std::vector<std::wstring> systems;
  for (DWORD i = 0; i < count; ++i) {
    GUID id;
    DWORD type;
    memcpy(&id, buffer + first + i * stride, sizeof(id));
    memcpy(&type, buffer + first + i * stride + sizeof(id), sizeof(type));
    if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) systems.push_back(GuidText(id));
  }
  std::sort(systems.begin(), systems.end());
  EXPECT_EQ(systems, (std::vector<std::wstring>{L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",     // 8.1
                                                L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",     // 7
                                                L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",     // 8
                                                L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}"}));  // 10, 11

  EXPECT_EQ(context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
  EXPECT_EQ(context.Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
}

// The file that LoadLibrary gives for comctl32 while the context is active,
// in lower case; empty when none loads.
std::wstring CommonControlsFile(HANDLE context) {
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
constexpr wchar_t kCommonControls6[] = L"\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.";

TEST(Resources, ThemedControlsManifestBringsCommonControls6AndTheProcessManifestDoesNot) {
  ActivationContext themed(RESUMORA_THEMED_CONTROLS_MANIFEST_ID);
  ASSERT_NE(themed.Get(), INVALID_HANDLE_VALUE)
      << "Windows rejects manifest " << RESUMORA_THEMED_CONTROLS_MANIFEST_ID << ", error " << themed.Error();
  ActivationContext process(RESUMORA_PROCESS_MANIFEST_ID);
  ASSERT_NE(process.Get(), INVALID_HANDLE_VALUE) << "Windows rejects manifest 1, error " << process.Error();

  const std::wstring themedFile = CommonControlsFile(themed.Get());
  EXPECT_NE(themedFile.find(kCommonControls6), std::wstring::npos)
      << "comctl32 under manifest " << RESUMORA_THEMED_CONTROLS_MANIFEST_ID << ": " << Narrow(themedFile);
  const std::wstring plainFile = CommonControlsFile(process.Get());
  EXPECT_FALSE(plainFile.empty());
  EXPECT_EQ(plainFile.find(L"\\winsxs\\"), std::wstring::npos) << "comctl32 under manifest 1: " << Narrow(plainFile);
  // Only windowsSettings of the process manifest count; the themed one has none.
  EXPECT_EQ(themed.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"(none)");
}

// ---- The version resource -------------------------------------------------

class VersionInfo {
 public:
  VersionInfo() {
    std::wstring path = PluginPath();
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

TEST(Resources, VersionFieldsFollowTheProjectVersion) {
  VersionInfo info;
  ASSERT_FALSE(info.Empty()) << "Resumora.exe has no version resource";
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD ms = MAKELONG(RESUMORA_EXPECTED_VERSION_MINOR, RESUMORA_EXPECTED_VERSION_MAJOR);
  const DWORD ls = MAKELONG(0, RESUMORA_EXPECTED_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(info.Translation(), MAKELONG(0x0409, 1200));

  struct Field {
    const wchar_t* name;
    std::string expected;
  };
  const Field fields[] = {
      {L"FileVersion", RESUMORA_EXPECTED_VERSION},
      {L"ProductVersion", RESUMORA_EXPECTED_VERSION},
      {L"ProductName", "Resumora"},
      {L"OriginalFilename", "Resumora.exe"},
      {L"InternalName", "Resumora"},
      {L"LegalCopyright", "Copyright (c) 2026 Resumora developers"},
      {L"FileDescription", "Resumora: switch desktop on unlock (Zelmik plugin)"},
  };
  for (const Field& field : fields) {
    EXPECT_EQ(info.Field(field.name), field.expected) << "version field " << Narrow(field.name);
  }
}

// ---- The icon ---------------------------------------------------------------

#pragma pack(push, 2)
struct IconDirectoryEntry {
  BYTE width;  // 0 means 256
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInResource;
  WORD id;
};
struct IconDirectory {
  WORD reserved;
  WORD type;  // 1: icon
  WORD count;
  IconDirectoryEntry entries[1];
};
#pragma pack(pop)

TEST(Resources, IconHasEverySizeTheShellAndTheTitleBarAskFor) {
  ResourceFile file;
  std::string group = file.Bytes(kIconGroup, MAKEINTRESOURCEW(RESUMORA_ICON_ID));
  ASSERT_GE(group.size(), 6u) << "no icon group " << RESUMORA_ICON_ID;
  const auto* directory = reinterpret_cast<const IconDirectory*>(group.data());
  ASSERT_EQ(directory->type, 1);
  ASSERT_EQ(group.size(), 6 + directory->count * sizeof(IconDirectoryEntry));

  std::vector<int> sizes;
  for (WORD i = 0; i < directory->count; ++i) {
    const IconDirectoryEntry& entry = directory->entries[i];
    const int size = entry.width ? entry.width : 256;
    sizes.push_back(size);
    SCOPED_TRACE("the " + std::to_string(size) + "-pixel image");
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bitCount, 32);

    std::string image = file.Bytes(kIconImage, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytesInResource);
    // Above 32 pixels PNG keeps the file small (a tenth of a bitmap); the
    // small sizes are bitmaps, which every Windows draws in every place.
    EXPECT_EQ(image.compare(0, 4, "\x89PNG") == 0, size > 32);

    // Windows picks this image when it asks for this size...
    const int picked = LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(group.data()), TRUE, size, size,
                                                   LR_DEFAULTCOLOR);
    EXPECT_EQ(picked, entry.id);
    // ...and can draw it at that size.
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()), TRUE,
                                          0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << "error " << GetLastError();
    ICONINFO iconInfo{};
    ASSERT_TRUE(GetIconInfo(icon, &iconInfo));
    BITMAP bitmap{};
    GetObjectW(iconInfo.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
    if (iconInfo.hbmColor) DeleteObject(iconInfo.hbmColor);
    if (iconInfo.hbmMask) DeleteObject(iconInfo.hbmMask);
    DestroyIcon(icon);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 256}));
}

}  // namespace
