#include "zelmik/Callback.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "zelmik/Zelmik.h"
#include "zelmik/testing/SubclassTable.h"

namespace zelmik::Callback {
namespace {

struct SubclassEntry {
  HWND hWnd;
  Zelmik* Control;
  WNDPROC PrevWndProc;
};

// The host link's one process-wide variable, and on purpose: Windows calls
// SubclassWndProc with nothing but a window handle, and only this table,
// which no other process can write, leads from that handle to a connector.
// Every connector of the process shares it. Absent until the first
// AddSubclass; from then on it exists, maybe empty.
std::optional<std::vector<SubclassEntry>>& SubclassTable() {
  static std::optional<std::vector<SubclassEntry>> table;
  return table;
}

// Installs procedure on the window and returns the one it had. The 32-bit
// build uses SetWindowLongA and GWL_WNDPROC, as it always has; in a 64-bit
// build a procedure's address does not fit in a LONG, and the pointer-sized
// SetWindowLongPtrA and GWLP_WNDPROC do the same.
WNDPROC ReplaceWndProc(HWND window, WNDPROC procedure) {
#ifdef _WIN64
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
#else
  return reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(procedure)));
#endif
}

}  // namespace

void AddSubclass(Zelmik& connector) {
  auto& table = SubclassTable();
  if (!table) table.emplace();
  // The entry is complete before SetWindowLongA can route a message to it.
  table->reserve(table->size() + 1);
  table->push_back({connector.hWnd(), &connector, nullptr});
  SubclassEntry& entry = table->back();
  entry.PrevWndProc = ReplaceWndProc(entry.hWnd, &SubclassWndProc);
}

void RemoveSubclass(Zelmik& connector) {
  auto& table = SubclassTable();
  if (!table || table->empty()) return;
  const HWND window = connector.hWnd();
  for (std::size_t i = table->size(); i-- > 0;) {
    if ((*table)[i].hWnd != window) continue;
    ReplaceWndProc((*table)[i].hWnd, (*table)[i].PrevWndProc);
    table->erase(table->begin() + static_cast<std::ptrdiff_t>(i));
  }
  table->shrink_to_fit();
}

LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  try {
    const auto& table = SubclassTable();
    if (!table) return 0;
    for (const SubclassEntry& entry : *table) {
      if (entry.hWnd != hWnd) continue;
      // Copy what the call needs: a handler may change the table under us.
      if (uMsg >= WM_USER || uMsg == WM_COPYDATA) {
        Zelmik* control = entry.Control;
        return control->HandleMessage(hWnd, uMsg, wParam, lParam);
      }
      const WNDPROC previous = entry.PrevWndProc;
      return CallWindowProcA(previous, hWnd, uMsg, wParam, lParam);
    }
    return 0;
  } catch (...) {
    return 0;
  }
}

// ---- For the tests (zelmik/testing/SubclassTable.h) ---------------------------

bool TableExists() { return SubclassTable().has_value(); }
std::size_t EntryCount() { return SubclassTable() ? SubclassTable()->size() : 0; }
namespace {
const SubclassEntry& Entry(std::size_t index) {
  const auto& table = SubclassTable();
  if (!table) throw std::out_of_range("the subclass table does not exist yet");
  return table->at(index);
}
}  // namespace

HWND EntryWindow(std::size_t index) { return Entry(index).hWnd; }
WNDPROC EntryPrevWndProc(std::size_t index) { return Entry(index).PrevWndProc; }

}  // namespace zelmik::Callback
