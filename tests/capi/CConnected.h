// A fake host in the test's own thread and a connector of zelmik.dll, made
// and called through the C interface only, with callbacks that write every
// event and every line of diagnostics into a log of readable lines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FakeHost.h"
#include "zelmik/zelmik_c.h"

namespace capi_tests {

using Log = std::vector<std::string>;

inline constexpr char kPluginName[] = "CApi";

struct Recorder {
  Log events;
  Log diagnostics;
  int switchAnswer = 0;
  // Runs after each event has been logged.
  std::function<void()> afterEvent;
};

// Every event, each writing "name args" into the Recorder given as context.
zelmik_events AllEvents();
// The twelve events' names, in the order of zelmik_events.
extern const char* const kEventNames[12];
// Only the event of that index set, the other eleven null.
zelmik_events OnlyEvent(int index);

void ZELMIK_CALL RecordDiagnostics(void* context, const char* line);

struct CConnected {
  explicit CConnected(LRESULT pluginNumber = 5, const zelmik_events& handlers = AllEvents()) {
    host.SetPluginNumber(pluginNumber);
    connector = zelmik_create(&handlers, &recorder);
    zelmik_set_diagnostics(connector, &RecordDiagnostics, &recorder);
    connected = zelmik_connect_w(connector, L"CApi") == 1;
    host.ClearRequests();
  }
  ~CConnected() { zelmik_destroy(connector); }
  // The next event's callback frees the connector; the fixture then frees nothing.
  void DestroyInTheNextEvent() {
    recorder.afterEvent = [this] { zelmik_destroy(std::exchange(connector, nullptr)); };
  }
  CConnected(const CConnected&) = delete;
  CConnected& operator=(const CConnected&) = delete;

  testing_support::FakeHost host;
  Recorder recorder;
  zelmik_connector* connector = nullptr;
  bool connected = false;
};

}  // namespace capi_tests
