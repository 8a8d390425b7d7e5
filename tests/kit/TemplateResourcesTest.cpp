// The resources of a plugin made from the kit's template, read from its file
// as Windows reads them: the manifest (as text and as the activation context
// Windows makes of it) and the version resource, against the name and
// version that the plugin was made with. The plugin and what it must say
// come from the environment:
//   TEMPLATE_PLUGIN   the executable (a Windows path)
//   TEMPLATE_NAME     the name it was made with ("Hello Notes")
//   TEMPLATE_ID       its file name without .exe ("HelloNotes")
//   TEMPLATE_VERSION  the project's VERSION (three numbers)
//   TEMPLATE_ARCH     x86 or amd64
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ExeResources.h"

namespace {

using namespace exe_resources;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring Plugin() { return Wide(Env("TEMPLATE_PLUGIN")); }

TEST(TemplateResources, TheEnvironmentNamesAPlugin) {
  for (const char* name : {"TEMPLATE_PLUGIN", "TEMPLATE_NAME", "TEMPLATE_ID", "TEMPLATE_VERSION", "TEMPLATE_ARCH"}) {
    EXPECT_FALSE(Env(name).empty()) << name << " is not set";
  }
  EXPECT_NE(GetFileAttributesW(Plugin().c_str()), INVALID_FILE_ATTRIBUTES) << "no file " << Env("TEMPLATE_PLUGIN");
}

TEST(TemplateResources, AManifestAndAVersionAndNothingElse) {
  ResourceFile file(Plugin());
  ASSERT_NE(file.Get(), nullptr) << "cannot open " << Env("TEMPLATE_PLUGIN") << ", error " << GetLastError();
  // A string-named type (-1) is what windres makes of RT_MANIFEST when the
  // script lacks windows.h: Windows would never find such a manifest.
  EXPECT_EQ(ResourceTypes(file.Get()), (std::set<long>{16 /* RT_VERSION */, 24 /* RT_MANIFEST */}));
  EXPECT_EQ(ResourceNames(file.Get(), kManifest), (std::set<long>{1}));
  EXPECT_EQ(ResourceNames(file.Get(), kVersion), (std::set<long>{1}));
}

TEST(TemplateResources, ManifestText) {
  ResourceFile file(Plugin());
  const std::string manifest = file.Bytes(kManifest, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST 1";
  const std::string identity = "<assemblyIdentity type=\"win32\" name=\"" + Env("TEMPLATE_ID") + "\" version=\"" +
                               Env("TEMPLATE_VERSION") + ".0\" processorArchitecture=\"" + Env("TEMPLATE_ARCH") +
                               "\"/>";
  ExpectRules(manifest,
              {
                  {"its own name, version and pointer size", identity.c_str(), true},
                  {"runs as the user who starts it", R"(<requestedExecutionLevel level="asInvoker")", true},
                  {"per-monitor on 8.1, system-aware before",
                   R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
                   true},
                  {"themed controls", R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", true},
                  {"the protocol's text is ANSI: the code page stays the system's", "<activeCodePage", false},
              });
}

TEST(TemplateResources, ManifestAsWindowsReadsIt) {
  ActivationContext context(Plugin(), 1);
  ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << "Windows rejects manifest 1, error " << context.Error();
  ExpectProcessSettings(context);
  // Its dependency brings this (32-bit) process Common Controls 6.
  const std::wstring comctl = CommonControlsFile(context.Get());
  EXPECT_NE(comctl.find(kCommonControls6), std::wstring::npos) << "comctl32 under manifest 1: " << Narrow(comctl);
}

TEST(TemplateResources, VersionFieldsFollowTheProjectVersion) {
  VersionInfo info(Plugin());
  ASSERT_FALSE(info.Empty()) << Env("TEMPLATE_PLUGIN") << " has no version resource";
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(sscanf(Env("TEMPLATE_VERSION").c_str(), "%u.%u.%u", &major, &minor, &patch), 3);
  ExpectVersion(info, major, minor, patch,
                {
                    {L"FileVersion", Env("TEMPLATE_VERSION")},
                    {L"ProductVersion", Env("TEMPLATE_VERSION")},
                    {L"ProductName", Env("TEMPLATE_NAME")},
                    {L"FileDescription", Env("TEMPLATE_NAME") + " (Zelmik plugin)"},
                    {L"InternalName", Env("TEMPLATE_ID")},
                    {L"OriginalFilename", Env("TEMPLATE_ID") + ".exe"},
                });
  EXPECT_EQ(info.Field(L"LegalCopyright").rfind("Copyright (c) ", 0), 0u) << info.Field(L"LegalCopyright");
}

}  // namespace
