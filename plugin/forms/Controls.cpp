#include "forms/Controls.h"

#include "forms/Form.h"
#include "zelmik/AnsiText.h"

namespace forms {

void Control::Create(Form& parent, const char* windowClass, std::wstring_view text, DWORD style, int id,
                     const TwipsRect& twips, int heightPixelsExtra) {
  const ScreenDpi& dpi = parent.Dpi();
  const std::string title = zelmik::WideToAnsi(text);
  hWnd_ = CreateWindowExA(0, windowClass, title.c_str(), WS_CHILD | WS_VISIBLE | style, dpi.TwipsToPixelsX(twips.left),
                          dpi.TwipsToPixelsY(twips.top), dpi.TwipsToPixelsX(twips.width),
                          dpi.TwipsToPixelsY(twips.height) + heightPixelsExtra, parent.Handle(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  id_ = id;
  if (hWnd_ && parent.FontHandle()) {
    SendMessageA(hWnd_, WM_SETFONT, reinterpret_cast<WPARAM>(parent.FontHandle()), FALSE);
  }
}

void Label::Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text) {
  Control::Create(parent, "STATIC", text, SS_LEFT, id, twips);
}

void CommandButton::Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text) {
  Control::Create(parent, "BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, id, twips);
}

void DropDownList::Create(Form& parent, int id, const TwipsRect& twips, int visibleEntries) {
  // The closed field's height is the system's, from the font; the height
  // given at creation is the field with its open list.
  const int listPixels = visibleEntries * parent.Dpi().TwipsToPixelsY(195) + 2;
  Control::Create(parent, "COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id, twips, listPixels);
}

void DropDownList::Clear() { SendMessageA(Handle(), CB_RESETCONTENT, 0, 0); }

void DropDownList::Add(std::wstring_view text) {
  const std::string entry = zelmik::WideToAnsi(text);
  SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

int DropDownList::Count() const { return static_cast<int>(SendMessageA(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring DropDownList::Text(int index) const {
  const LRESULT length = SendMessageA(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessageA(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR || copied < 0 ? 0 : static_cast<std::size_t>(copied));
  return zelmik::AnsiToWide({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

int DropDownList::SelectedIndex() const {
  const LRESULT index = SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void DropDownList::Select(int index) { SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

}  // namespace forms
