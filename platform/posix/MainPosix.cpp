/*
 * Sets up messages and the command line, then runs StartUp.
 */
#include "Messages.h"
#include "PosixPlatform.h"
#include "StartUp.h"

int main(int argc, char** argv) {
  BindMessages();
  // Until this call, PlatformCommandLine returns just the quoted default "pellory".
  PosixSetArguments(argc, argv);
  StartUp();
}
