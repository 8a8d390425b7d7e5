// Links one function of each library of the package.
#include <windows.h>

#include "zelmik/AnsiText.h"
#include "zelmik/Wire.h"
#include "zelmik/Zelmik.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  auto connector = zelmik::Zelmik::Create();
  const std::string name = zelmik::WideToAnsi(L"Consumer");
  return static_cast<int>(zelmik::wire::LoWord(static_cast<std::uint32_t>(name.size()))) +
         (connector->IsConnected() ? 1 : 0);
}
