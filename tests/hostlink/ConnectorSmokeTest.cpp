/*
 * Takes one connector through a whole connection against a fake host, then checks the requests it
 * sent, in order, and that no callback entry outlives it.
 */
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "zelmik/Callback.h"
#include "zelmik/Protocol.h"
#include "zelmik/Zelmik.h"

using testing_support::FakeHost;

namespace {

TEST(ConnectorSmoke, ConnectsSwitchesAndLeaves) {
  FakeHost host;
  host.SetPluginNumber(5);
  auto connector = zelmik::Zelmik::Create();
  ASSERT_TRUE(connector->Connect(L"Resumora"));
  EXPECT_EQ(connector->PluginID(), 5);
  EXPECT_EQ(connector->HostWnd(), host.Window());
  connector->SwitchDesktop(3);
  connector.reset();

  const auto requests = host.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].code, zelmik::CD_CONNECT);
  EXPECT_EQ(requests[1].code, zelmik::CD_SHAREDMEMORY);
  EXPECT_EQ(requests[2].message, zelmik::MSG_SWITCHDESKTOP);
  // The plugin number travels in the high 16 bits: 5 shifted left by 16 is 0x00050000.
  EXPECT_EQ(requests[2].wParam, 0x00050000u);
  EXPECT_EQ(requests[2].lParam, 3);
  EXPECT_EQ(requests[3].message, zelmik::MSG_DISCONNECT);
  EXPECT_EQ(zelmik::Callback::EntryCount(), 0u);
}

}  // namespace
