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

#include "ExeResources.h"
#include "ResourceIds.h"

namespace {

using namespace exe_resources;

std::wstring PluginPath() {
  wchar_t path[MAX_PATH]{};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"Resumora.exe";
}

TEST(Resources, OnlyNumberedTypesAndTheNamesTheCodeUses) {
  ResourceFile file(PluginPath());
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

TEST(Resources, ProcessManifestText) {
  ResourceFile file(PluginPath());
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
  ResourceFile file(PluginPath());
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

TEST(Resources, ProcessManifestAsWindowsReadsIt) {
  ActivationContext context(PluginPath(), RESUMORA_PROCESS_MANIFEST_ID);
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << "Windows rejects manifest 1, error " << context.Error();

  ExpectProcessSettings(context);
}

TEST(Resources, ThemedControlsManifestBringsCommonControls6AndTheProcessManifestDoesNot) {
  ActivationContext themed(PluginPath(), RESUMORA_THEMED_CONTROLS_MANIFEST_ID);
  ASSERT_NE(themed.Get(), INVALID_HANDLE_VALUE)
      << "Windows rejects manifest " << RESUMORA_THEMED_CONTROLS_MANIFEST_ID << ", error " << themed.Error();
  ActivationContext process(PluginPath(), RESUMORA_PROCESS_MANIFEST_ID);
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

TEST(Resources, VersionFieldsFollowTheProjectVersion) {
  VersionInfo info(PluginPath());
  ASSERT_FALSE(info.Empty()) << "Resumora.exe has no version resource";
  ExpectVersion(info, RESUMORA_EXPECTED_VERSION_MAJOR, RESUMORA_EXPECTED_VERSION_MINOR, RESUMORA_EXPECTED_VERSION_PATCH,
                {
                    {L"FileVersion", RESUMORA_EXPECTED_VERSION},
                    {L"ProductVersion", RESUMORA_EXPECTED_VERSION},
                    {L"ProductName", "Resumora"},
                    {L"OriginalFilename", "Resumora.exe"},
                    {L"InternalName", "Resumora"},
                    {L"LegalCopyright", "Copyright (c) 2026 Resumora developers"},
                    {L"FileDescription", "Resumora: switch desktop on unlock (Zelmik plugin)"},
                });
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
  ResourceFile file(PluginPath());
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
