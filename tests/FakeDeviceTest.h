// A fixture for tests of the logic: the recording fake platform, with the
// device's file system in a scratch folder.
#ifndef PELLORY_TESTS_FAKE_DEVICE_TEST_H
#define PELLORY_TESTS_FAKE_DEVICE_TEST_H

#include <gtest/gtest.h>

#include <filesystem>

#include "FakePlatform.h"
#include "ScratchFolder.h"

class FakeDeviceTest : public ::testing::Test {
 protected:
  FakeDeviceTest() { fake_.deviceRoot = scratch_.path().string(); }

  // Makes the folder the return file lives in, which a device may lack.
  void CreateReturnFolder() {
    std::filesystem::create_directories(returnFile_.parent_path());
  }

  ScratchFolder scratch_;
  FakePlatform fake_;
  std::filesystem::path returnFile_ =
      scratch_.path() / "IPSM" / "Halvren Plus" / "Vintrel.ret";
};

#endif
