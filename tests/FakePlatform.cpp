/*
 * Routes the platform calls to the one FakePlatform in force, which supplies their inputs and
 * records what they did. Constructing a fake puts it in force; destroying one leaves none, and
 * calls that need a fake then abort.
 */
#include "FakePlatform.h"

#include <stdlib.h>
#include <unistd.h>

#include "HostText.h"

namespace {

FakePlatform* g_current = nullptr;

FakePlatform& Current() {
  if (g_current == nullptr) abort();  // a test forgot its FakePlatform
  return *g_current;
}

}  // namespace

FakePlatform::FakePlatform() { g_current = this; }
FakePlatform::~FakePlatform() { g_current = nullptr; }

FakePlatform* CurrentFakePlatform() { return g_current; }

void PlatformGetStartupInfo(StartupInfo* info) {
  *info = Current().startupInfo;
}

ModuleHandle PlatformModuleHandle() { return &g_current; }

const WideChar* PlatformCommandLine() { return Current().commandLine.c_str(); }

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  FakePlatform& fake = Current();
  if (!fake.boxCanBeShown) return false;
  fake.boxCalls.push_back({text, caption});
  if (fake.announceBox) {
    fputs("box shown\n", stderr);
  }
  // Runs after the call is recorded, so the callback already finds it in boxCalls.
  if (fake.whileBoxIsOpen) fake.whileBoxIsOpen();
  return true;
}

FILE* PlatformOpenFile(const char* devicePath, const char* mode) {
  FakePlatform& fake = Current();
  if (fake.deviceRoot.empty()) abort();  // never touch the real root
  return fopen(HostPathFromDevicePath(fake.deviceRoot, devicePath).c_str(),
               mode);
}

void* PlatformAllocate(size_t bytes) {
  FakePlatform& fake = Current();
  // Counting starts at 1, so 0 never matches; with 2, the second request returns null and leaves
  // liveAllocations alone.
  if (++fake.allocations == fake.failingAllocation) return nullptr;
  void* memory = malloc(bytes);
  if (memory != nullptr) ++fake.liveAllocations;
  return memory;
}

void PlatformFree(void* memory) {
  if (memory != nullptr) --Current().liveAllocations;
  free(memory);
}

void PlatformExitProcess(int exitCode) {
  // _exit skips the stdio flush, so buffered output would be lost without this.
  fflush(nullptr);
  _exit(exitCode);
}
