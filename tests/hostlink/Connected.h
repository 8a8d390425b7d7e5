// A fake host in the test's own thread and a connector registered with it:
// the starting point of most connector tests.
#pragma once

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "RecordingEvents.h"
#include "zelmik/Callback.h"
#include "zelmik/testing/SubclassTable.h"
#include "zelmik/Zelmik.h"

namespace hostlink_tests {

inline constexpr char kPluginName[] = "Resumora";

struct Connected {
  explicit Connected(LRESULT pluginNumber = 5) {
    host.SetPluginNumber(pluginNumber);
    connected = connector->Connect(L"Resumora");
    host.ClearRequests();
  }
  testing_support::FakeHost host;
  RecordingEvents events;
  zelmik::Zelmik::Ptr connector = zelmik::Zelmik::Create(&events);
  bool connected = false;
};

// Every test leaves the process-wide subclass table empty: a leftover entry
// would route a later test's messages to a dead connector.
class EmptyRegistryCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    EXPECT_EQ(zelmik::Callback::EntryCount(), 0u) << info.name() << " left subclass entries behind";
  }
};

}  // namespace hostlink_tests
