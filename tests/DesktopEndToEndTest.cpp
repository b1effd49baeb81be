// Runs the real host program on a virtual X display, as a desktop user would
// meet it: the GTK dialog, found, read back by OCR and dismissed by keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "DeviceFolder.h"
#include "Processes.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const char kEarlier[] = "Shown:an earlier, longer line from another run\n";

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ProgramsAvailable(
            {"Xvfb", "xdotool", "xprop", "import", "convert", "tesseract"},
            &missing_)) {
      return;
    }
    display_ = std::make_unique<VirtualDisplay>();
  }
  void TearDown() override { display_.reset(); }

  std::string Problem() const {
    if (!missing_.empty()) return "missing programs: " + missing_;
    if (!display_ || !display_->running()) return "Xvfb did not start";
    return "";
  }

 private:
  std::string missing_;
  std::unique_ptr<VirtualDisplay> display_;
};

DisplayEnvironment* g_display = nullptr;

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The program started away from any terminal, so the desktop box is the only
// one it can show.
pid_t StartProgram(const std::string& text) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
    execl(PELLORY_UNDER_TEST, PELLORY_UNDER_TEST, text.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

class DesktopEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g_display->Problem(), "") << "cannot show desktop dialogs";
    fs::remove_all(ReturnFolder());
    WriteFileBytes(ReturnFilePath(), kEarlier);
  }
  void TearDown() override { fs::remove_all(ReturnFolder()); }

  ScratchFolder scratch_;
};

TEST_F(DesktopEndToEndTest, KeysDismissTheModalDialogAndTheFileIsWritten) {
  const char* keys[] = {"Return", "Escape", "space"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindWindow("Pellory");
    ASSERT_NE(window, "");
    std::string properties =
        RunCommand(
            {"xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"})
            .output;
    EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos)
        << properties;
    EXPECT_NE(properties.find("_NET_WM_STATE_MODAL"), std::string::npos)
        << properties;
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    RunCommand({"xdotool", "windowfocus", "--sync", window, "key", key});
    EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
  }
}

TEST_F(DesktopEndToEndTest, TextIsShownLiterallyAndFitsOnScreen) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> onScreen;  // read back by OCR
  };
  const Row rows[] = {
      {"markup and escapes",
       "<b>Bold & Plain</b> C:\\new\\temp 50% @home",
       {"<b>Bold", "Plain</b>", "C:\\new\\temp", "50%", "@home"}},
      {"300-character token",
       // Words run together: a long run of one letter does not read back.
       "Begin" + Repeat("Middle", 48) + "Finish!",
       {"Begin", "Finish"}},
      // Taller than the screen: it scrolls, and the OK button stays on it.
      {"100 lines", "First\n" + Repeat("line\n", 98) + "Last", {"First"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pid_t pid = StartProgram(row.text);
    std::string window = FindWindow("Pellory");
    ASSERT_NE(window, "");
    WindowText text = ReadWindowText(window, 0, scratch_.path().string());
    for (const std::string& word : row.onScreen) {
      EXPECT_NE(text.body.find(word), std::string::npos)
          << word << " in " << text.body;
    }
    // The whole dialog, OK button included, fits on the 1024x768 screen.
    WindowGeometry g = GetWindowGeometry(window);
    EXPECT_GT(g.width, 0);
    EXPECT_LE(g.x + g.width, 1024);
    EXPECT_LE(g.y + g.height, 768);
    RunCommand({"xdotool", "windowfocus", "--sync", window, "key", "Return"});
    EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  }
}

TEST_F(DesktopEndToEndTest,
       DisplayThatCannotBeOpenedAndNoTerminalAcknowledgeNothing) {
  const char* display = getenv("DISPLAY");
  std::string saved = display != nullptr ? display : "";
  setenv("DISPLAY", ":987", 1);  // no server there
  pid_t pid = StartProgram("Hello");
  setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_display = new DisplayEnvironment;
  ::testing::AddGlobalTestEnvironment(g_display);
  return RUN_ALL_TESTS();
}
