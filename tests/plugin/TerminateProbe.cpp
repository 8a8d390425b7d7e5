// Resumora's terminate handler in a GUI program of its own, as in
// Resumora.exe: it calls std::terminate and ends with what the handler gives. Should the handler
// fall back to abort, the SIGABRT handler below makes that visible as an exit
// code of its own (42), where Wine's abort would also give 3.
#include <csignal>
#include <cstdlib>
#include <exception>

namespace {
[[noreturn]] void OnAbort(int) { std::_Exit(42); }
}  // namespace

int main() {
  std::signal(SIGABRT, &OnAbort);
  std::terminate();
}
