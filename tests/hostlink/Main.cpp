/*
 * Runs the linked GoogleTest cases with an EmptyRegistryCheck listener appended.
 */
#include <gtest/gtest.h>

#include "Connected.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new hostlink_tests::EmptyRegistryCheck);
  return RUN_ALL_TESTS();
}
