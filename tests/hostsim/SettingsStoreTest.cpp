/*
 * Checks that option values kept per plugin and ID survive being written as text and parsed back,
 * and that parsing tolerates bad input. Parse returns a list of problems, empty on success, while
 * whatever was readable lands in the store and is looked up through Of.
 */
#include <gtest/gtest.h>

#include "SettingsStore.h"
#include "zelmik/Protocol.h"

namespace hostsim {
namespace {

TEST(SettingsStore, RoundTripsThroughTheFile) {
  SettingsStore store;
  store.Register("Resumora", 1, zelmik::OPT_INTEGER, "Desktop");
  store.SetInteger("Resumora", 1, -70000);
  store.Register("Other", 2, zelmik::OPT_STRING, "Na=me\n");
  // The literal has nine characters, so length 10 takes in its terminating NUL as well: an
  // embedded zero byte must survive too.
  store.SetString("Other", 2, std::string("a\\b\nc\r\x01 \xE9", 10));
  store.Register("Other", 3, zelmik::OPT_INTEGER, "Unset");

  SettingsStore again;
  EXPECT_TRUE(again.Parse(store.Serialize()).empty()) << store.Serialize();
  const auto& resumora = again.Of("Resumora");
  // Stops here if the option is missing, since at(1) below would throw.
  ASSERT_EQ(resumora.count(1), 1u);
  EXPECT_EQ(resumora.at(1).name, "Desktop");
  EXPECT_TRUE(resumora.at(1).hasValue);
  EXPECT_EQ(resumora.at(1).integer, -70000);
  const auto& other = again.Of("Other");
  EXPECT_EQ(other.at(2).type, zelmik::OPT_STRING);
  EXPECT_EQ(other.at(2).name, "Na=me\n");
  EXPECT_EQ(other.at(2).text, std::string("a\\b\nc\r\x01 \xE9", 10));
  EXPECT_FALSE(other.at(3).hasValue);
  EXPECT_TRUE(again.Of("Nobody").empty());
}

TEST(SettingsStore, ReadsAHandWrittenFile) {
  SettingsStore store;
  // The value comes before the name, so neither line may reset what the other set.
  auto problems = store.Parse("; seeded by a test\r\n[Resumora]\r\n1.value=3\r\n1.name=Desktop\r\n");
  EXPECT_TRUE(problems.empty());
  const auto& options = store.Of("Resumora");
  EXPECT_EQ(options.at(1).type, zelmik::OPT_INTEGER);  // an untyped value is an integer
  EXPECT_EQ(options.at(1).integer, 3);
}

TEST(SettingsStore, ReportsUnusableLinesAndKeepsTheRest) {
  SettingsStore store;
  auto problems = store.Parse(
      "1.value=5\n"  // outside a section
      "[P]\n"
      "x.value=1\n"                      // bad ID
      "2.colour=red\n"                   // unknown key
      "3.value=lots\n"                   // not a number
      "4.type=float\n"                   // unknown type
      "5.type=string\n5.value=bad\\q\n"  // bad escape
      "6.value=-1\n");
  // One problem per bad line: 5.type=string is valid, and only its value line counts.
  EXPECT_EQ(problems.size(), 6u);
  EXPECT_EQ(store.Of("P").at(6).integer, -1);
  // at(3) also requires that the rejected line still leaves an entry, without a value.
  EXPECT_FALSE(store.Of("P").at(3).hasValue);
}

TEST(SettingsStore, ARegistrationOfTheOtherKindDropsTheStoredValue) {
  SettingsStore store;
  // Stored before any registration, the value itself makes the option an integer.
  store.SetInteger("P", 1, 3);
  store.Register("P", 1, zelmik::OPT_STRING, "Now text");
  EXPECT_FALSE(store.Of("P").at(1).hasValue);
  store.SetInteger("P", 2, 4);
  store.Register("P", 2, zelmik::OPT_INTEGER, "Same kind");
  EXPECT_TRUE(store.Of("P").at(2).hasValue);
}

}  // namespace
}  // namespace hostsim
