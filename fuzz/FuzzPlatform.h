// What the fuzz targets' platform recorded of the return file.
#ifndef PELLORY_FUZZ_FUZZ_PLATFORM_H
#define PELLORY_FUZZ_FUZZ_PLATFORM_H

#include <string>

#include "Platform.h"

void ResetReturnFile();
bool ReturnFileOpened();
// Everything written to the return file since it was last opened; valid once
// it has been closed.
std::string ReturnFileBytes();

#endif
