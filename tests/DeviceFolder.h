// Where the end-to-end tests run the host program. It is built with "." as
// the device's root, so it writes the return file below its working folder.
#ifndef PELLORY_TESTS_DEVICE_FOLDER_H
#define PELLORY_TESTS_DEVICE_FOLDER_H

#include <filesystem>

#include "ScratchFolder.h"

// A scratch folder for this test process, open to every user so that a run
// as an unprivileged user reaches it.
inline const std::filesystem::path& DeviceFolder() {
  static ScratchFolder folder;
  static const bool opened = [] {
    namespace fs = std::filesystem;
    fs::permissions(folder.path(),
                    fs::perms::owner_all | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    return true;
  }();
  (void)opened;
  return folder.path();
}

inline std::filesystem::path ReturnFolder() { return DeviceFolder() / "IPSM"; }

inline std::filesystem::path ReturnFilePath() {
  return ReturnFolder() / "Halvren Plus" / "Vintrel.ret";
}

#endif
