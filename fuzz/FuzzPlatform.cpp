// The platform as the fuzz targets need it: the return file goes to memory,
// the box is dismissed at once, and memory never runs out.
#include "FuzzPlatform.h"

#include <stdlib.h>

namespace {
char* g_file = nullptr;
size_t g_fileSize = 0;
bool g_opened = false;
}  // namespace

void ResetReturnFile() {
  free(g_file);
  g_file = nullptr;
  g_fileSize = 0;
  g_opened = false;
}

bool ReturnFileOpened() { return g_opened; }

std::string ReturnFileBytes() { return std::string(g_file, g_fileSize); }

void PlatformGetStartupInfo(StartupInfo* info) {
  info->flags = 0;
  info->showWindow = 0;
}

ModuleHandle PlatformModuleHandle() { return nullptr; }

const WideChar* PlatformCommandLine() { return u"pellory"; }

bool PlatformMessageBox(const WideChar*, const WideChar*) { return true; }

FILE* PlatformOpenFile(const char*, const char*) {
  ResetReturnFile();
  g_opened = true;
  return open_memstream(&g_file, &g_fileSize);
}

void* PlatformAllocate(size_t bytes) { return malloc(bytes); }

void PlatformFree(void* memory) { free(memory); }

void PlatformExitProcess(int exitCode) { exit(exitCode); }
