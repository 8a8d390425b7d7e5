// frmResumora, the dialog part: the layout, the host's configure command,
// the OK button and the close requests.
#include <stdexcept>
#include <string>
#include <vector>

#include "frmResumora.h"
#include "resources/ResourceIds.h"

namespace resumora {
namespace {

// In twips, relative to the client area.
constexpr forms::TwipsRect kLabelRect{90, 120, 4230, 315};
constexpr forms::TwipsRect kListRect{75, 375, 4140, 315};
constexpr forms::TwipsRect kOKRect{2760, 825, 1455, 360};
constexpr int kListVisibleEntries = 8;
constexpr forms::FontDescription kFont{"Tahoma", 8.25, FW_NORMAL, ANSI_CHARSET};

}  // namespace

void frmResumora::BuildDialog() {
  if (themedControls_) return;
  HMODULE module = GetModuleHandleA(nullptr);
  // Themed controls come from Common Controls 6, which only this context
  // asks for: loading it into every start would cost each start its time.
  // Without the manifest the controls are the plain ones.
  themedControls_.emplace(module, RESUMORA_THEMED_CONTROLS_MANIFEST_ID);
  const forms::ActivationContext::Scope themed(*themedControls_);
  SetFont(kFont);
  lblUnlock_.Create(*this, kIdLabel, kLabelRect, L"Switch to this desktop when the computer is unlocked:");
  cmbUnlock_.Create(*this, kIdList, kListRect, kListVisibleEntries);
  cmdOK_.Create(*this, kIdOK, kOKRect, L"OK");
  SetIcon(module, RESUMORA_ICON_ID);
}

void frmResumora::Configure() {
  BuildDialog();
  std::int16_t count = 0;
  try {
    count = zelmik_->DesktopCount();
  } catch (const std::overflow_error&) {
    // More desktops than a 16-bit number can name: offer none of them
    // rather than a list that would not match the host's numbers.
    count = 0;
  }
  // All the names first, then the list: a configure notification nested in
  // one of these requests shows a list of its own, which this one then
  // rebuilds whole, so that entry k stays desktop k. A shutdown nested in
  // them has left the connector: the rest of the names are empty and ask
  // nothing, and the controls, gone with the form's window, take nothing.
  std::vector<std::wstring> names;
  for (std::int32_t desktop = 1; desktop <= count; ++desktop) names.push_back(zelmik_->GetDesktopName(desktop));
  cmbUnlock_.Clear();
  cmbUnlock_.Add(L"(none)");
  for (const std::wstring& name : names) cmbUnlock_.Add(name);
  cmbUnlock_.Select(UnlockDesktop_ >= 0 && UnlockDesktop_ <= count ? UnlockDesktop_ : -1);
  Show();
  FocusControl(cmbUnlock_.Handle());
}

// Any program can send the form a WM_COMMAND that looks like a click: only
// the form's own button, while the dialog is showing, is one.
void frmResumora::OnCommand(int id, int code, HWND control) {
  if (id != kIdOK || code != BN_CLICKED) return;
  if (!control || control != cmdOK_.Handle() || !IsShown()) return;
  cmdOK_Click();
}

void frmResumora::cmdOK_Click() {
  UnlockDesktop_ = static_cast<std::int16_t>(cmbUnlock_.SelectedIndex());
  zelmik_->SetIntegerOption(kDesktopOptionId, UnlockDesktop_);
  zelmik_->SaveSettings();
  Hide();
}

void frmResumora::QueryUnload(std::int16_t UnloadMode, bool& Cancel) {
  switch (UnloadMode) {
    case forms::CloseReason::Program:
    case forms::CloseReason::WindowsSession:
    case forms::CloseReason::TaskManager: return;  // the form unloads and the process ends
    default:
      // Closing the dialog only hides it; what was chosen and not confirmed
      // is dropped, and the next Configure rebuilds the list.
      Cancel = true;
      Hide();
      return;
  }
}

}  // namespace resumora
