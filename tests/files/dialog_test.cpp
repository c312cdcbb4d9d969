/*
 * Tests the zenity-based file dialogs by pointing them at a generated shell script in place of the
 * real program. The script records each argument it receives on its own line, then prints a path
 * or exits. The checks cover arguments holding spaces, semicolons and "$(...)" arriving unchanged,
 * exit status 1 read as a cancel, the folder picker's flags, and a missing program reported as a
 * failure.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/file_dialog.h"
#include "support/temp_dir.h"

namespace quivertane {
namespace {

// A stand-in dialog program: writes its arguments, one per line, to a file and prints a path.
struct ScriptDialog : ::testing::Test {
  test::TempDir dir{"dialog"};
  std::string program(const std::string& body) {
    const auto p = dir / "dialog.sh";
    // The script writes every argument to the "args" file before running the body, so each test
    // can compare the exact argument list.
    test::write_text(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (dir / "args").string() + "\"\n" + body);
    ::chmod(p.c_str(), 0755);
    return p.string();
  }
};

TEST_F(ScriptDialog, ArgumentsReachTheProgramUnchanged) {
  auto dialogs = make_zenity_dialogs(program("printf '%s\\n' '/tmp/a b;$(x).quivra'\n"));
  const DialogResult r = dialogs->save_file({"Quivertane project", "quivra"}, "Un;titled $(touch x).quivra");
  ASSERT_EQ(r.outcome, DialogOutcome::Chosen);
  EXPECT_EQ(r.path, "/tmp/a b;$(x).quivra");
  EXPECT_EQ(test::read_text(dir / "args"),
            "--file-selection\n--save\n--filename=Un;titled $(touch x).quivra\n--file-filter=Quivertane project | *.quivra\n");
  // No file "x" shows that the "$(touch x)" in the name never ran through a shell.
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));

  EXPECT_EQ(make_zenity_dialogs(program("exit 1\n"))->open_file({"WAV audio", "wav"}).outcome, DialogOutcome::Cancelled);
  const DialogResult folder = make_zenity_dialogs(program("echo /music\n"))->pick_folder();
  EXPECT_EQ(folder.path, "/music");
  EXPECT_EQ(test::read_text(dir / "args"), "--file-selection\n--directory\n");
}

TEST(ZenityDialogs, MissingProgramIsReported) {
  const DialogResult r = make_zenity_dialogs("quivertane-no-such-dialog-program")->pick_folder();
  EXPECT_EQ(r.outcome, DialogOutcome::Failed);
  EXPECT_EQ(r.error, NO_DIALOG_PROGRAM);
}

}  // namespace
}  // namespace quivertane
