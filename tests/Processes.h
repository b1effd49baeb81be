// Running helper programs from end-to-end tests: commands with a time limit,
// a virtual X display, and reading a window's text back by OCR.
#ifndef PELLORY_TESTS_PROCESSES_H
#define PELLORY_TESTS_PROCESSES_H

#include <sys/types.h>

#include <string>
#include <vector>

struct CommandResult {
  int exitCode;        // or 1000 + signal; -1 when it ran out of time
  std::string output;  // standard output
};

// argv for exec: pointers into arguments, then a null pointer.
std::vector<char*> Argv(const std::vector<std::string>& arguments);

// The exit code in a wait status, or 1000 + the signal that ended it.
int ExitCodeOf(int status);

// Starts argv (searched in PATH) in folder cwd ("" for this one), with
// standard input and error on /dev/null. Returns its process id.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd = "");

// Waits for pid to end; kills it and returns -1 after timeoutSeconds.
int WaitWithTimeout(pid_t pid, int timeoutSeconds);

// Waits up to seconds for pid to end, leaving it running if it does not;
// stores its exit code (as ExitCodeOf) when it ended.
bool EndedWithin(pid_t pid, int seconds, int* exitCode);

// Runs argv to its end, collecting standard output.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         int timeoutSeconds = 60, const std::string& cwd = "");

// True when every named program is found in PATH.
bool ProgramsAvailable(const std::vector<std::string>& names,
                       std::string* missing);

// An Xvfb server on a free display number with one screen of the given
// size, named in DISPLAY while it runs; the DISPLAY before it comes back when
// it stops.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "1024x768x24");
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool running() const { return pid_ > 0; }
  // Ends the server, as when a display goes away under its clients.
  void Stop();

 private:
  pid_t pid_ = -1;
  bool hadDisplay_ = false;
  std::string previousDisplay_;
};

// The id of the newest window titled exactly title, waiting up to
// timeoutSeconds for one to appear (with mappedOnly, to be mapped); "" when
// none did.
std::string FindWindow(const std::string& title, int timeoutSeconds = 20,
                       bool mappedOnly = false);

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry GetWindowGeometry(const std::string& window);

// Reads the text of part of a window by OCR, once it has been painted: the
// top captionHeight pixels as its title bar (0: no title bar) and the rest
// as its body. Words only: single letters and digits do not read reliably.
struct WindowText {
  std::string caption;
  std::string body;
  std::string buttons;  // the bottom kButtonRowHeight pixels alone
};
// A button row: read apart from the body, which OCR reads as one block of
// text and so misses the buttons in.
const int kButtonRowHeight = 40;
WindowText ReadWindowText(const std::string& window, int captionHeight,
                          const std::string& scratchFolder);

// Text with runs of white space folded into single blanks.
std::string FoldSpace(const std::string& text);

#endif
