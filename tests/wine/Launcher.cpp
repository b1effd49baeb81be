// Test-only: starts a program with an exact command line, which a shell or
// wine's own argument handling would rebuild. Usage:
//   launcher PROGRAM COMMAND-LINE-FILE
// The file holds the command line as UTF-16LE without a byte-order mark.
// Exits with the program's exit code, or 200 when it could not be started.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 200;
  FILE* file = _wfopen(argv[2], L"rb");
  if (file == NULL) return 200;
  static wchar_t commandLine[32768 + 1];
  size_t units = fread(commandLine, sizeof(wchar_t), 32768, file);
  fclose(file);
  commandLine[units] = 0;

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, NULL,
                      &startup, &process)) {
    return 200;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 200;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}
