// The main of each desktop test program: its tests share one virtual X
// display.
#include <gtest/gtest.h>

#include "desktop/DesktopFixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_display = new DisplayEnvironment;
  ::testing::AddGlobalTestEnvironment(g_display);
  return RUN_ALL_TESTS();
}
