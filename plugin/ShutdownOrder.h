// The plugin's place in the order in which Windows ends processes when the
// session ends. Windows ends processes of higher levels first; applications
// have 0x280 unless they choose otherwise. Above it, Windows ends the plugin
// before a host that keeps the default, while the host can still hear the
// plugin leave; SHUTDOWN_NORETRY ends the plugin outright, without a dialog,
// should it not end in time, so that it never holds the shutdown up.
#pragma once

#include <windows.h>

namespace resumora {

inline constexpr DWORD kShutdownLevel = 0x300;
inline constexpr DWORD kShutdownFlags = SHUTDOWN_NORETRY;

// SetProcessShutdownParameters; a test gives its own.
using SetShutdownParameters = BOOL(WINAPI*)(DWORD dwLevel, DWORD dwFlags);

// At start. Its result is ignored: without it the plugin is ended among the
// other applications, and still tells the host when WM_ENDSESSION comes.
void EndBeforeTheHostAtShutdown(SetShutdownParameters set = &SetProcessShutdownParameters);

}  // namespace resumora
