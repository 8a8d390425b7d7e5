// main of the tests that drive the real plugin: they take the plugin's path
// as their one argument.
#include <gtest/gtest.h>

#include <cstdio>

#include "PluginHarness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-OF-Resumora.exe [gtest flags]\n", argv[0]);
    return 2;
  }
  harness::SetArguments(argc, argv);
  return RUN_ALL_TESTS();
}
