// hostsim-form.exe [NAME]: a plugin on the host link with a settings window
// of the common controls, for the simulator's control commands. Configure
// shows the window "Form Probe"; each control reports what its window hears
// as an option value, so a script can expect it:
//   edit 101 (a note)                EN_CHANGE: CD_SETOPTION id=11 string=its text
//   check box 102 "Remind me"        BN_CLICKED: id=12 integer=its state
//   list box 103 (Low, Normal, High) LBN_SELCHANGE: id=13 integer=the selection
//   combo box 104 (Monday, ...)      CBN_SELCHANGE: id=14 integer=the selection
//   button 105 "Save"                the four values as options 1 to 4
//   button 106 "Locked"              disabled
//   list box 107 (One, Two)          without LBS_NOTIFY: it tells nothing
//   control 108 (a class of its own) gives its length as 1, then fills
//                                    every character its WM_GETTEXT allows
// Shutdown ends the process.
#include <windows.h>

#include <cstdint>
#include <string>

#include "zelmik/MessageLoop.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

namespace {

enum Control {
  kNote = 101,
  kRemind = 102,
  kPriority = 103,
  kDay = 104,
  kSave = 105,
  kLocked = 106,
  kQuiet = 107,
  kLiar = 108
};

class Form;
// The one form of the process: its window procedure finds it here, never
// through the window's user data, which any process can write.
Form* theForm = nullptr;

class Form : public zelmik::ZelmikEvents {
 public:
  bool Start(const std::wstring& name) {
    if (!MakeWindow()) return false;
    connector_ = zelmik::Zelmik::Create(this);
    return connector_->Connect(name);
  }
  HWND Host() const { return connector_->HostWnd(); }
  ~Form() {
    if (window_) DestroyWindow(window_);
    theForm = nullptr;
  }

  void Load() override {
    connector_->RegisterStringOption(1, L"Note");
    connector_->RegisterIntegerOption(2, L"Remind");
    connector_->RegisterIntegerOption(3, L"Priority");
    connector_->RegisterIntegerOption(4, L"Day");
  }
  void Configure() override { ShowWindow(window_, SW_SHOWNORMAL); }
  void Shutdown() override {
    connector_->Leave();
    PostQuitMessage(0);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && theForm && window == theForm->window_) {
      theForm->OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    }
    if (message == WM_CLOSE) {
      ShowWindow(window, SW_HIDE);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // A control whose two answers disagree, as any plugin's may: whoever reads
  // its text must size the buffer it hands over by that buffer, not by the
  // length the control gave first.
  static LRESULT CALLBACK LiarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) return 1;
    if (message == WM_GETTEXT) {
      if (wParam == 0) return 0;
      const std::size_t n = wParam - 1;
      auto* text = reinterpret_cast<wchar_t*>(lParam);
      for (std::size_t i = 0; i < n; ++i) text[i] = L'x';
      text[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  bool MakeWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HostsimFormProbe";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, windowClass.lpszClassName, L"Form Probe", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    if (!window_) return false;
    theForm = this;
    Child(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, kNote);
    Child(L"BUTTON", L"Remind me", BS_AUTOCHECKBOX, kRemind);
    HWND priority = Child(L"LISTBOX", L"", WS_BORDER | LBS_NOTIFY, kPriority);
    for (const wchar_t* entry : {L"Low", L"Normal", L"High"})
      SendMessageW(priority, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    HWND day = Child(L"COMBOBOX", L"", CBS_DROPDOWNLIST, kDay);
    for (const wchar_t* entry : {L"Monday", L"Tuesday", L"Wednesday"})
      SendMessageW(day, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    Child(L"BUTTON", L"Save", BS_PUSHBUTTON, kSave);
    EnableWindow(Child(L"BUTTON", L"Locked", BS_PUSHBUTTON, kLocked), FALSE);
    HWND quiet = Child(L"LISTBOX", L"", WS_BORDER, kQuiet);
    for (const wchar_t* entry : {L"One", L"Two"}) SendMessageW(quiet, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    WNDCLASSW liarClass{};
    liarClass.lpfnWndProc = &LiarProcedure;
    liarClass.hInstance = windowClass.hInstance;
    liarClass.lpszClassName = L"HostsimLiar";
    RegisterClassW(&liarClass);
    Child(liarClass.lpszClassName, L"", 0, kLiar);
    return true;
  }

  HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, int id) {
    const int row = id - kNote;
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10 + row * 30, 200,
                           className == std::wstring(L"COMBOBOX") ? 120 : 25, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  }

  std::wstring Text(int id) const {
    HWND control = GetDlgItem(window_, id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  std::int32_t Sent(int id, UINT message) const {
    return static_cast<std::int32_t>(SendDlgItemMessageW(window_, id, message, 0, 0));
  }

  void OnCommand(int id, int code) {
    if (id == kNote && code == EN_CHANGE) connector_->SetStringOption(11, Text(kNote));
    if (id == kRemind && code == BN_CLICKED) connector_->SetIntegerOption(12, Sent(kRemind, BM_GETCHECK));
    if (id == kPriority && code == LBN_SELCHANGE) connector_->SetIntegerOption(13, Sent(kPriority, LB_GETCURSEL));
    if (id == kDay && code == CBN_SELCHANGE) connector_->SetIntegerOption(14, Sent(kDay, CB_GETCURSEL));
    if (id == kQuiet) connector_->SetIntegerOption(17, code);  // never: the list tells nothing
    if (id == kSave && code == BN_CLICKED) {
      connector_->SetStringOption(1, Text(kNote));
      connector_->SetIntegerOption(2, Sent(kRemind, BM_GETCHECK));
      connector_->SetIntegerOption(3, Sent(kPriority, LB_GETCURSEL));
      connector_->SetIntegerOption(4, Sent(kDay, CB_GETCURSEL));
    }
  }

  HWND window_ = nullptr;
  zelmik::Zelmik::Ptr connector_;
};

}  // namespace

int main(int argc, char** argv) {
  Form form;
  std::string name = argc > 1 ? argv[1] : "Form";
  if (!form.Start(std::wstring(name.begin(), name.end()))) return 3;
  return zelmik::RunMessageLoop(form.Host());
}
