// Shows the desktop box through its module, loaded only now: linking GTK into
// the program would slow every start on a terminal.
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "DesktopBox.h"
#include "HostText.h"
#include "Messages.h"

#define PELLORY_STRINGIFY2(name) #name
#define PELLORY_STRINGIFY(name) PELLORY_STRINGIFY2(name)

DesktopBoxResult ShowDesktopBox(std::u16string_view text,
                                std::u16string_view caption, DesktopBoxEnd end,
                                char (&problem)[kLoadProblemSize]) {
  problem[0] = '\0';
  std::string folder = ProgramFolder();
  if (folder.empty()) {
    snprintf(problem, kLoadProblemSize, "%s",
             // TRANSLATORS: Why the desktop box could not be loaded, put in
             // the parentheses of the lines that say so; the system's own
             // reasons there are in English.
             Translate("the program's own path is unknown"));
    return DesktopBoxResult::kNotLoaded;
  }

  // Where an install puts it, then beside the program, as in the build tree.
  const std::string candidates[] = {
      folder + PELLORY_MODULE_FROM_PROGRAM "/" PELLORY_DESKTOP_MODULE,
      folder + PELLORY_DESKTOP_MODULE};
  void* module = nullptr;
  for (const std::string& path : candidates) {
    module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module != nullptr) break;
    bool present = access(path.c_str(), F_OK) == 0;
    // A module that is there but will not load is the one to report;
    // otherwise the install's place, where it should have been.
    if (problem[0] == '\0' || present) {
      snprintf(problem, kLoadProblemSize, "%s", dlerror());
    }
    if (present) break;
  }
  if (module == nullptr) return DesktopBoxResult::kNotLoaded;
  auto entry = reinterpret_cast<DesktopBoxEntry>(
      dlsym(module, PELLORY_STRINGIFY(PELLORY_DESKTOP_BOX_ENTRY)));
  if (entry == nullptr) {
    snprintf(problem, kLoadProblemSize, "%s", dlerror());
    return DesktopBoxResult::kNotLoaded;
  }
  // GTK cannot be unloaded safely, so the module stays.
  return entry(text, caption, end);
}
