#include "PosixPlatform.h"
#include "StartUp.h"

int main(int argc, char** argv) {
  PosixSetArguments(argc, argv);
  StartUp();
  return 0;  // not reached: StartUp ends the process
}
