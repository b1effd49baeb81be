// A recording stand-in for the platform layer, linked into the unit tests in
// place of the real one. The file calls go to a real folder on disk.
#ifndef PELLORY_TESTS_FAKE_PLATFORM_H
#define PELLORY_TESTS_FAKE_PLATFORM_H

#include <functional>
#include <string>
#include <vector>

#include "Platform.h"

struct FakePlatform {
  FakePlatform();
  ~FakePlatform();

  struct BoxCall {
    std::u16string text;
    std::u16string caption;
  };

  // What the platform hands out.
  std::u16string commandLine = u"\"pellory\"";
  StartupInfo startupInfo = {0, 0};
  // Host folder standing for the device's root; must be set before any file
  // is opened.
  std::string deviceRoot;
  // Whether the box can be shown; when it is, whileBoxIsOpen runs before the
  // user "dismisses" it.
  bool boxCanBeShown = true;
  std::function<void()> whileBoxIsOpen;
  // Writes "box shown" to standard error from the box, for death tests.
  bool announceBox = false;
  // The allocation with this number (counting from 1) fails; 0: none does.
  int failingAllocation = 0;

  // What the code under test did.
  std::vector<BoxCall> boxCalls;
  int allocations = 0;
  int liveAllocations = 0;
};

// The fake currently in force, or null.
FakePlatform* CurrentFakePlatform();

#endif
