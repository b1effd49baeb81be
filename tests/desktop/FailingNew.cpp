// Test-only, preloaded into the program: operator new fails for any block of
// 2 MiB or more. The program's own side never asks for one that large for a
// text of 600 KB (its command line is 1.2 MB), but the desktop module's
// copy of it in code points is 2.4 MB: so memory runs out in the module's
// own code, and nowhere else.
#include <stdlib.h>

#include <new>

void* operator new(size_t size) {
  if (size >= (size_t{2} << 20)) throw std::bad_alloc();
  void* memory = malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void operator delete(void* memory) noexcept { free(memory); }
void operator delete(void* memory, size_t) noexcept { free(memory); }
