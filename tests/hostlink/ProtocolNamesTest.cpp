// The protocol's names (zelmik/Protocol.h): each number is named from its own
// list, a number of one kind is no name of the other, and a number with no
// name prints as a number.
#include <gtest/gtest.h>

#include <string_view>

#include "zelmik/Protocol.h"

namespace hostlink_tests {
namespace {

TEST(ProtocolNames, EachListNamesOnlyItsOwnKind) {
  // Window messages are requests (MSG_) and notifications (NTF_); records are CD_.
  for (const zelmik::ProtocolName& row : zelmik::kMessageNames) {
    const std::string_view name = row.name;
    EXPECT_TRUE(name.starts_with("MSG_") || name.starts_with("NTF_")) << name << " is listed as a window message";
    EXPECT_EQ(zelmik::MessageName(row.number), name);
    EXPECT_EQ(zelmik::RecordName(row.number), nullptr) << row.number << " is a window message, not a record code";
  }
  for (const zelmik::ProtocolName& row : zelmik::kRecordNames) {
    const std::string_view name = row.name;
    EXPECT_TRUE(name.starts_with("CD_")) << name << " is listed as a record code";
    EXPECT_EQ(zelmik::RecordName(row.number), name);
    EXPECT_EQ(zelmik::MessageName(row.number), nullptr) << row.number << " is a record code, not a window message";
  }
}

TEST(ProtocolNames, LabelsNameTheNumberOrPrintIt) {
  struct Case {
    std::string label, expected;
  };
  const Case cases[] = {
      {zelmik::MessageLabel(zelmik::MSG_SWITCHDESKTOP), "MSG_SWITCHDESKTOP"},
      {zelmik::MessageLabel(zelmik::MSG_GETPORTABLE), "MSG_GETPORTABLE"},
      {zelmik::MessageLabel(zelmik::NTF_SWITCHING), "NTF_SWITCHING"},
      {zelmik::MessageLabel(zelmik::NTF_POWEREVENT), "NTF_POWEREVENT"},
      {zelmik::RecordLabel(zelmik::CD_CONNECT), "CD_CONNECT"},
      {zelmik::RecordLabel(zelmik::CD_SETDESKTOPWALLPAPER), "CD_SETDESKTOPWALLPAPER"},
      {zelmik::RecordLabel(zelmik::CD_OPTIONVALUE), "CD_OPTIONVALUE"},
      {zelmik::MessageLabel(1999), "message 1999"},
      {zelmik::MessageLabel(zelmik::CD_CONNECT), "message 2002"},
      {zelmik::MessageLabel(0xFFFFFFFFu), "message 4294967295"},
      {zelmik::RecordLabel(4242), "record 4242"},
      {zelmik::RecordLabel(zelmik::MSG_DISCONNECT), "record 2019"},
      {zelmik::RecordLabel(0), "record 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.label, c.expected);
}

}  // namespace
}  // namespace hostlink_tests
