#include "forms/Controls.h"

#include "forms/Form.h"
#include "zelmik/AnsiText.h"

namespace forms {
namespace {

// commctrl.h's CB_SETMINVISIBLE, without the rest of Common Controls.
constexpr UINT kSetMinVisible = 0x1701;

}  // namespace

void Control::Create(Form& parent, const char* windowClass, std::wstring_view text, DWORD style, int id,
                     const TwipsRect& twips, Sizing sizing, int openListEntries) {
  const RECT r = TwipsToPixels(twips, parent.Dpi());
  const std::string title = zelmik::WideToAnsi(text);
  hWnd_ = CreateWindowExA(0, windowClass, title.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleA(nullptr), nullptr);
  if (hWnd_) parent.AddControl(hWnd_, twips, sizing, openListEntries);
}

void Label::Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text) {
  Control::Create(parent, "STATIC", text, SS_LEFTNOWORDWRAP, id, twips, Sizing::WidenToText);
}

void CommandButton::Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text) {
  Control::Create(parent, "BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, id, twips);
}

void DropDownList::Create(Form& parent, int id, const TwipsRect& twips, int visibleEntries) {
  // The closed field's height is the system's, from the font; the form
  // gives the window the field's height with its open list's.
  Control::Create(parent, "COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id, twips, Sizing::Twips,
                  visibleEntries);
  // Common Controls 6 opens the list to this many entries (30 unless told),
  // whatever the window's height; the plain control does not know it.
  if (Handle()) SendMessageA(Handle(), kSetMinVisible, static_cast<WPARAM>(visibleEntries), 0);
}

void DropDownList::Clear() {
  if (Handle()) SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
}

void DropDownList::Add(std::wstring_view text) {
  if (!Handle()) return;
  const std::string entry = zelmik::WideToAnsi(text);
  SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

int DropDownList::Count() const {
  if (!Handle()) return 0;
  const LRESULT count = SendMessageA(Handle(), CB_GETCOUNT, 0, 0);
  return count < 0 ? 0 : static_cast<int>(count);
}

std::wstring DropDownList::Text(int index) const {
  if (!Handle()) return {};
  const LRESULT length = SendMessageA(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessageA(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR || copied < 0 ? 0 : static_cast<std::size_t>(copied));
  return zelmik::AnsiToWide({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

int DropDownList::SelectedIndex() const {
  if (!Handle()) return -1;
  const LRESULT index = SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void DropDownList::Select(int index) {
  if (Handle()) SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

ActivationContext::ActivationContext(HMODULE module, int manifestId) {
  // The path in UTF-16: in ANSI every character of a folder name that the
  // ANSI code page lacks would be lost. Without a path (one too long for
  // the buffer) the system takes it from the module itself.
  wchar_t path[MAX_PATH]{};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = length > 0 && length < MAX_PATH ? path : nullptr;
  context.hModule = module;
  context.lpResourceName = MAKEINTRESOURCEW(manifestId);
  context_ = CreateActCtxW(&context);
}

ActivationContext::~ActivationContext() {
  if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
}

ActivationContext::Scope::Scope(const ActivationContext& context) {
  if (context) active_ = ActivateActCtx(context.context_, &cookie_) != FALSE;
}

ActivationContext::Scope::~Scope() {
  if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace forms
