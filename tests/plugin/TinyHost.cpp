// A small stand-in for the Zelmik host in its own process: answers the
// plugin's registration, loads it, answers its desktop questions, and can
// open its dialog or end without a word, as a crashing host would: after the
// load, or while it handles the registration (its process ends inside the
// plugin's SendMessageA).
//
//   resumora_tinyhost.exe [--names "A,B,C"] [--option N] [--configure]
//                         [--exit-after-load] [--die-on-connect] [--open-list]
//                         [--plugin PATH]
//
// Prints one line per request, and with --configure the screen rectangle of
// what a picture of the dialog should show ("picture L T R B": the dialog,
// and with --open-list its open list too). Ends when the plugin process it
// started ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"

namespace {

constexpr UINT kAfterConnect = WM_APP + 10;

struct Options {
  std::vector<std::string> names{"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4"};
  bool hasOption = false;
  std::int32_t option = 0;
  bool configure = false;
  bool exitAfterLoad = false;
  bool dieOnConnect = false;
  bool openList = false;  // after --configure, drop the dialog's list down
  std::string plugin;
};

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--names" && i + 1 < argc) options.names = SplitNames(argv[++i]);
    else if (arg == "--option" && i + 1 < argc) options.hasOption = true, options.option = std::atoi(argv[++i]);
    else if (arg == "--configure") options.configure = true;
    else if (arg == "--exit-after-load") options.exitAfterLoad = true;
    else if (arg == "--die-on-connect") options.dieOnConnect = true;
    else if (arg == "--open-list") options.openList = true;
    else if (arg == "--plugin" && i + 1 < argc) options.plugin = argv[++i];
  }
  return options;
}

void Print(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Drops the dialog's list down, as a click on its arrow would.
void OpenTheList() {
  Sleep(1500);         // let the dialog's activation settle first
  SetCursorPos(0, 0);  // an open list highlights the entry under the pointer
  HWND form = FindWindowA(nullptr, "Resumora - Zelmik");
  HWND list = form ? FindWindowExA(form, nullptr, "ComboBox", nullptr) : nullptr;
  if (!list) {
    Print("! no dialog list to open");
    return;
  }
  SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
  Print("list opened");
}

// The dialog's window, and the open list where it reaches beyond it.
void PrintPictureRect() {
  HWND form = FindWindowA(nullptr, "Resumora - Zelmik");
  RECT picture{};
  if (!form || !GetWindowRect(form, &picture)) {
    Print("! no dialog to picture");
    return;
  }
  // The open part of a drop-down list is a top-level window of its own;
  // the dialog's is the only one on this desktop.
  HWND open = FindWindowExA(nullptr, nullptr, "ComboLBox", nullptr);
  RECT openRect{};
  if (open && IsWindowVisible(open) && GetWindowRect(open, &openRect)) UnionRect(&picture, &picture, &openRect);
  char line[96];
  std::snprintf(line, sizeof line, "picture %ld %ld %ld %ld", picture.left, picture.top, picture.right, picture.bottom);
  Print(line);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  testing_support::FakeHost host;
  HWND plugin = nullptr;
  host.SetAnswer([&](const testing_support::Request& r) -> LRESULT {
    char line[128];
    if (r.IsRecord()) {
      std::snprintf(line, sizeof line, "record %lu", static_cast<unsigned long>(r.code));
      Print(line);
      switch (r.code) {
        case zelmik::CD_CONNECT:
          if (options.dieOnConnect) {
            Print("dying inside the registration");
            ExitProcess(0);
          }
          plugin = reinterpret_cast<HWND>(r.wParam);
          return 1;
        case zelmik::CD_SHAREDMEMORY: PostMessageA(host.Window(), kAfterConnect, 0, 0); return 0;
        case zelmik::CD_GETDESKTOPNAME: {
          const std::int32_t desktop = r.payload.size() >= 4 ? zelmik::wire::ReadInt32(r.payload.data()) : 0;
          const bool known = desktop >= 1 && desktop <= static_cast<std::int32_t>(options.names.size());
          return testing_support::FakeHost::WriteReply("Resumora", known ? options.names[desktop - 1] : "");
        }
        default: return 0;
      }
    }
    std::snprintf(line, sizeof line, "message %u %lu %ld", r.message, static_cast<unsigned long>(r.wParam),
                  static_cast<long>(r.lParam));
    Print(line);
    if (r.message == zelmik::MSG_LOADSETTINGS && options.hasOption) {
      testing_support::SendRecord(plugin, host.Window(), zelmik::CD_OPTIONVALUE,
                                  zelmik::wire::IntegerOptionValueRecord(1, options.option));
    }
    if (r.message == zelmik::MSG_GETDESKTOPCOUNT) return static_cast<LRESULT>(options.names.size());
    return 0;
  });

  PROCESS_INFORMATION started{};
  if (!options.plugin.empty()) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine;
    commandLine.append(1, '"').append(options.plugin).append(1, '"');
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
      Print("! cannot start the plugin");
      return 1;
    }
    CloseHandle(started.hThread);
  }

  for (;;) {
    HANDLE waits[1] = {started.hProcess};
    const DWORD count = started.hProcess ? 1 : 0;
    const DWORD woken = MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (count == 1 && woken == WAIT_OBJECT_0) {
      Print("plugin ended");
      return 0;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == kAfterConnect) {
        Print("> NTF_LOAD");
        SendMessageA(plugin, zelmik::NTF_LOAD, 0, 0);
        if (options.exitAfterLoad) {
          Print("exiting without a shutdown");
          ExitProcess(0);
        }
        if (options.configure) {
          Print("> NTF_CONFIGURE");
          SendMessageA(plugin, zelmik::NTF_CONFIGURE, 0, 0);
          if (options.openList) OpenTheList();
          PrintPictureRect();
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}
