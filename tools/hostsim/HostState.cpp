/*
 * Sets up the host's state from the options and carries the plugins' settings between memory and a
 * text file. With no settings path both directions leave the disk alone, and a file that cannot be
 * read counts as an empty start, while a failed write is reported as a failure.
 */
#include "HostState.h"

#include "Paths.h"

namespace hostsim {

// Options and transcript are held by reference and must outlive this object. The desktops are
// copied, so later changes leave the options untouched.
HostState::HostState(const Options& options, Transcript& transcript)
    : options(options),
      transcript(transcript),
      plugins(options.firstPlugin),
      desktops(options.desktops),
      current(options.current) {}

void HostState::LoadSettingsFile() {
  if (options.settingsPath.empty()) {
    transcript.Note("no settings file: options are kept in memory");
    return;
  }
  std::string text;
  if (!ReadWholeFile(DosPath(options.settingsPath), text)) {
    transcript.Note("settings " + options.settingsPath + " not there yet: starting empty");
    return;
  }
  for (const auto& problem : settings.Parse(text))
    transcript.Note("settings " + options.settingsPath + " " + problem + " (ignored)");
  transcript.Note("settings read from " + options.settingsPath);
}

void HostState::SaveSettingsFile() {
  if (options.settingsPath.empty()) return;
  if (WriteWholeFile(DosPath(options.settingsPath), settings.Serialize()))
    transcript.Note("settings written to " + options.settingsPath);
  else transcript.Failure("cannot write settings to " + options.settingsPath);
}

}  // namespace hostsim
