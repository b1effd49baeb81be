#include "PosixPlatform.h"
#include "StartUp.h"

int main(int argc, char** argv) {
  PosixSetArguments(argc, argv);
  StartUp();
}
