// Shows the desktop box through its module, loaded only now: linking GTK into
// the program would slow every start on a terminal.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "DesktopBox.h"

#define PELLORY_STRINGIFY2(name) #name
#define PELLORY_STRINGIFY(name) PELLORY_STRINGIFY2(name)

DesktopBoxResult ShowDesktopBox(std::u16string_view text,
                                std::u16string_view caption) {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return DesktopBoxResult::kUnavailable;
  std::string folder(self, static_cast<size_t>(length));
  folder.erase(folder.rfind('/') + 1);

  // Where an install puts it, then beside the program, as in the build tree.
  const std::string candidates[] = {
      folder + PELLORY_MODULE_FROM_PROGRAM "/" PELLORY_DESKTOP_MODULE,
      folder + PELLORY_DESKTOP_MODULE};
  void* module = nullptr;
  for (const std::string& path : candidates) {
    module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module != nullptr) break;
  }
  if (module == nullptr) return DesktopBoxResult::kUnavailable;
  auto entry = reinterpret_cast<DesktopBoxEntry>(
      dlsym(module, PELLORY_STRINGIFY(PELLORY_DESKTOP_BOX_ENTRY)));
  // GTK cannot be unloaded safely, so the module stays.
  return entry != nullptr ? entry(text, caption)
                          : DesktopBoxResult::kUnavailable;
}
