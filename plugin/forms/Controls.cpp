#include "forms/Controls.h"

#include "forms/Form.h"

namespace forms {

void Control::Create(Form& parent, const char* windowClass, std::wstring_view text, DWORD style, int id,
                     const TwipsRect& twips, int heightPixelsExtra) {
  const ScreenDpi& dpi = parent.Dpi();
  const std::wstring title(text);
  wchar_t className[32]{};
  MultiByteToWideChar(CP_ACP, 0, windowClass, -1, className, 32);
  hWnd_ = CreateWindowExW(0, className, title.c_str(), WS_CHILD | WS_VISIBLE | style, dpi.TwipsToPixelsX(twips.left),
                          dpi.TwipsToPixelsY(twips.top), dpi.TwipsToPixelsX(twips.width),
                          dpi.TwipsToPixelsY(twips.height) + heightPixelsExtra, parent.Handle(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  id_ = id;
  if (hWnd_ && parent.FontHandle()) {
    SendMessageW(hWnd_, WM_SETFONT, reinterpret_cast<WPARAM>(parent.FontHandle()), FALSE);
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

void DropDownList::Clear() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

void DropDownList::Add(std::wstring_view text) {
  const std::wstring entry(text);
  SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

int DropDownList::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring DropDownList::Text(int index) const {
  const LRESULT length = SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
  return text;
}

int DropDownList::SelectedIndex() const {
  const LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void DropDownList::Select(int index) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

}  // namespace forms
