#include "value/faults.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "value/file.h"
#include "value/run_error.h"

namespace tambrix::value {
namespace {

using testing::TestFaults;

// An open error with code 2 matches none of the silent rules, so raising it reaches the alert. The
// two flags add Retry and Default to the Quit button.
RunError MissingCoocc() {
  RunError error = MakeError("DBFNTX", kGenOpen, 1001);
  error.filename = "coocc.dbf";
  error.oscode = 2;
  error.can_retry = true;
  error.can_default = true;
  return error;
}

TEST(Quit, MissingCompanionTableReport) {
  TestFaults t;
  t.faults.Calls().Push("TAMBRIX", 4);
  // Caught by hand rather than with `EXPECT_THROW` so that the exit status can be read.
  try {
    // The guard's level is gone once the exception leaves this block, yet it appears in the text
    // below, so the report has to be written before unwinding. A level pushed without a line
    // number prints as 0.
    CallGuard level(t.faults.Calls(), "DBUSEAREA");
    t.faults.Raise(MissingCoocc());
    FAIL() << "Quit returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(t.errors,
            "\r\nError DBFNTX/1001  Open error: coocc.dbf (DOS Error 2)"
            "\r\nCalled from DBUSEAREA(0)  "
            "\r\nCalled from TAMBRIX(4)  ");
  ASSERT_EQ(t.alert.shown.size(), 1u);
  // The box has a semicolon where the written report has a blank before the DOS note.
  EXPECT_EQ(t.alert.shown[0], "Error DBFNTX/1001  Open error: coocc.dbf;(DOS Error 2)");
  // The message alone, without the DOS note: 19 characters up to the description, 12 for "Open
  // error: " and 9 for the file name.
  EXPECT_EQ(ErrorMessage(MissingCoocc()).size(), 40u);
  EXPECT_EQ(t.alert.offered[0], (std::vector<std::string>{"Quit", "Retry", "Default"}));
}

TEST(Quit, StoredExpressionLevelsAndNoDosNote) {
  TestFaults t;
  t.faults.Calls().Push("TAMBRIX", 84);
  CallGuard eval(t.faults.Calls(), "DBEVAL");
  // Evaluating the block adds its own level, printed with a (b) prefix, between the TRIM level
  // opened inside it and the DBEVAL level around it. The lambda holds `t` by reference, which is
  // fine because it runs while `t` is alive.
  auto block = std::make_shared<const StoredExpression>(StoredExpression{
      "TAMBRIX", 84, "TRIM(COUNTRY) == name", [&t]() -> Value {
        CallGuard trim(t.faults.Calls(), "TRIM");
        RunError error = MakeError("BASE", kGenArgument, 1100);
        error.operation = "TRIM";
        // This flag alone does not bring a silent substitute: that rule also asks for the zero
        // divisor code, so the error still ends the program.
        error.can_substitute = true;
        return t.faults.Raise(error).value;
      }});
  EXPECT_THROW(t.faults.Evaluate(block), ProgramEnd);
  EXPECT_EQ(t.errors,
            "\r\nError BASE/1100  Argument error: TRIM"
            "\r\nCalled from TRIM(0)  \r\nCalled from (b)TAMBRIX(84)  "
            "\r\nCalled from DBEVAL(0)  \r\nCalled from TAMBRIX(84)  ");
}

TEST(Handler, SilentRulesInOrder) {
  struct Case {
    int gencode;
    int oscode;
    bool can_retry, can_default, can_substitute;
    Answer answer;
  };
  // A zero divisor is substituted, a lock failure retried, and an open error with code 32 or a
  // failed append lock defaulted. The open row also allows a retry, but its rule answers with
  // Default.
  const std::vector<Case> cases = {
      {kGenZeroDivisor, 0, false, false, true, Answer::kSubstitute},
      {kGenLockFailure, 0, true, false, false, Answer::kRetry},
      {kGenOpen, 32, true, true, false, Answer::kDefault},
      {kGenAppendLock, 0, false, true, false, Answer::kDefault},
      // The first rule wins over a later one that would also match.
      {kGenZeroDivisor, 0, true, true, true, Answer::kSubstitute},
  };
  for (const Case& c : cases) {
    TestFaults t;
    RunError error = MakeError("BASE", c.gencode, 1);
    error.oscode = c.oscode;
    error.can_retry = c.can_retry;
    error.can_default = c.can_default;
    error.can_substitute = c.can_substitute;
    const Reply reply = t.faults.Raise(error);
    EXPECT_EQ(reply.answer, c.answer) << "gencode " << c.gencode;
    EXPECT_TRUE(t.alert.shown.empty()) << "gencode " << c.gencode;
    // The substitute for a zero divisor is the number 0, so the caller can go on with a numeric
    // value.
    if (c.answer == Answer::kSubstitute) {
      ASSERT_TRUE(reply.value.IsNumber());
      EXPECT_EQ(reply.value.Num().AsDouble(), 0.0);
    }
  }
}

TEST(Handler, RulesNeedTheirFlags) {
  // The same codes without the flag the rule asks for go to the alert.
  const std::vector<RunError> loud = [] {
    std::vector<RunError> errors;
    RunError divisor = MakeError("BASE", kGenZeroDivisor, 1340);
    errors.push_back(divisor);
    RunError in_use = MakeError("DBFNTX", kGenOpen, 1001);
    in_use.oscode = 32;
    in_use.can_retry = true;
    errors.push_back(in_use);
    RunError denied = MakeError("DBFNTX", kGenOpen, 1001);
    denied.oscode = 5;
    denied.can_default = true;
    errors.push_back(denied);
    // Every rule's own flags, and the failure asks to be shown all the same.
    RunError shown = MakeError("DELIM", kGenOpen, 1001);
    shown.oscode = 32;
    shown.can_retry = true;
    shown.can_default = true;
    shown.always_shown = true;
    errors.push_back(shown);
    RunError substitutable = divisor;
    substitutable.can_substitute = true;
    substitutable.always_shown = true;
    errors.push_back(substitutable);
    return errors;
  }();
  for (const RunError& error : loud) {
    TestFaults t;
    t.alert.Answer("Quit");
    EXPECT_THROW(t.faults.Raise(error), ProgramEnd);
    EXPECT_EQ(t.alert.shown.size(), 1u) << ErrorMessage(error);
  }
}

TEST(Handler, AnswersFromTheButtons) {
  TestFaults t;
  t.alert.Answer("Retry");
  EXPECT_EQ(t.faults.Raise(MissingCoocc()).answer, Answer::kRetry);
  t.alert.Answer("Default");
  EXPECT_EQ(t.faults.Raise(MissingCoocc()).answer, Answer::kDefault);
  // Esc shows the box again until a button is chosen.
  t.alert.Answer("");
  t.alert.Answer("");
  t.alert.Answer("Retry");
  EXPECT_EQ(t.faults.Raise(MissingCoocc()).answer, Answer::kRetry);
  // One box each for the first two raises and three for the last, where two empty answers came
  // before Retry.
  EXPECT_EQ(t.alert.shown.size(), 5u);
  // The report is written only when the program ends, not when a button lets it go on.
  EXPECT_TRUE(t.errors.empty());
}

TEST(Handler, RetryRepeatsTheStep) {
  TestFaults t;
  t.alert.Answer("Retry");
  t.alert.Answer("Retry");
  t.alert.Answer("Default");
  int attempts = 0;
  // The step reports failure by returning false with `error` filled in, which is then raised. Each
  // Retry runs the step again, and Default ends the loop with false: one first attempt plus two
  // retries make three.
  const bool done = RetryWhileAsked(t.faults, [&](RunError& error) {
    ++attempts;
    error = MissingCoocc();
    return false;
  });
  EXPECT_FALSE(done);
  EXPECT_EQ(attempts, 3);
}

TEST(ErrorText, ButtonsAndMessagePieces) {
  // With both a file name and an operation set, the message names the file; the operation appears
  // only when the file name is blank, as in the next case.
  RunError create = MakeError("DBFNTX", kGenCreate, 1004);
  create.filename = "temp.dbf";
  create.operation = "DBCREATE";
  create.can_retry = true;
  create.can_default = true;
  EXPECT_EQ(ErrorMessage(create), "Error DBFNTX/1004  Create error: temp.dbf");

  RunError variable = MakeError("BASE", kGenNoVariable, 1003);
  variable.operation = "VARNAME";
  variable.filename = " \t\r\n";  // blank counts as empty
  variable.can_retry = true;
  EXPECT_EQ(ErrorMessage(variable), "Error BASE/1003  Variable does not exist: VARNAME");
  EXPECT_EQ(ButtonsFor(variable), (std::vector<std::string>{"Quit", "Retry"}));
  EXPECT_EQ(DosNote(variable), "");

  // With neither a file name nor an operation, nothing follows the two blanks, and the severity
  // changes the leading word.
  RunError bare = MakeError("BASE", 9, 77);
  bare.severity = kSeverityWarning;
  EXPECT_EQ(ErrorMessage(bare), "Warning BASE/77  ");
  EXPECT_EQ(ButtonsFor(bare), std::vector<std::string>{"Quit"});

  // Code 0 has a text of its own, while codes without one, such as 19 and 51, give an empty
  // string.
  EXPECT_EQ(DescriptionOf(0), "Unknown error");
  EXPECT_EQ(DescriptionOf(37), "Exclusive required");
  EXPECT_EQ(DescriptionOf(50), "conditional");
  EXPECT_EQ(DescriptionOf(19), "");
  EXPECT_EQ(DescriptionOf(51), "");
}

TEST(DosError, Mapping) {
  struct Case {
    int errno_value;
    bool opening_existing;
    int dos;
  };
  const std::vector<Case> cases = {
      {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
      {EACCES, false, 5},  {EEXIST, false, 5},  {EPERM, false, 5},  {EBADF, false, 6},
      {EAGAIN, false, 32}, {EACCES, true, 32},  {EPERM, true, 32},  {ENOENT, true, 2},
      {0, true, 0},
      // Errors whose own numbers mean something else in the DOS numbering: general failure, never 32.
      {EIO, true, 31},     {EIO, false, 31},    {ESRCH, false, 31}, {EINTR, false, 31},
      {EPIPE, false, 31},
      // No file at all (a socket, a device without its driver): access denied, never a file in use.
      {ENXIO, true, 5},    {ENODEV, true, 5},
      // A full disk or quota is "insufficient disk space"; any other keeps its number.
      {ENOSPC, false, 39}, {EFBIG, false, 27},  {EDQUOT, false, 39},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosError(c.errno_value, c.opening_existing), c.dos)
        << "errno " << c.errno_value << " opening " << c.opening_existing;
  }
}

TEST(DosError, FromTheFileLayer) {
  testing::ScratchDir dir;
  EXPECT_EQ(File::OpenExclusive("coocc.dbf", PosixFiles()).LastError(), 2);
  // A missing folder gives 3 and a missing file 2, although the system reports `ENOENT` for both,
  // so the file layer has to tell them apart beyond the plain mapping.
  EXPECT_EQ(File::OpenShared("nodir/geo.txt", PosixFiles()).LastError(), 3);
  EXPECT_EQ(File::CreateExclusive("nodir/temp.txt", PosixFiles()).LastError(), 3);
  testing::WriteFile("coocc.dbf", "x");
  // Must stay open until the next attempt is made, since it is this hold that makes the second
  // open fail, even within one process.
  File holder = File::OpenExclusive("coocc.dbf", PosixFiles());
  ASSERT_TRUE(holder.IsOpen());
  EXPECT_EQ(File::OpenExclusive("coocc.dbf", PosixFiles()).LastError(), 32);  // held by another opener
}

// Only a regular file is opened as an existing file: nothing else is read, and no open waits (a named pipe
// without a writer would block an ordinary open for ever). A folder reads as a missing file; anything else as
// access denied, which is never taken for a file in use and so is always shown.
TEST(DosError, OnlyRegularFilesOpenAndNoneWaits) {
  testing::ScratchDir dir;
  ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
  ASSERT_EQ(::mkdir("folder.txt", 0700), 0);
  testing::WriteFile("plain.dbf", "x");
  ASSERT_EQ(::symlink("/dev/zero", "zero.txt"), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket.txt");
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    int dos;
  };
  for (const Case& c : {Case{"pipe.txt", 5}, Case{"folder.txt", 2}, Case{"zero.txt", 5}, Case{"/dev/null", 5},
                        Case{"socket.txt", 5}, Case{"plain.dbf", 0}}) {
    EXPECT_EQ(File::OpenShared(c.name, PosixFiles()).LastError(), c.dos) << c.name;
    EXPECT_EQ(File::OpenReadExclusive(c.name, PosixFiles()).LastError(), c.dos) << c.name;
    if (c.dos != 2) {  // a folder cannot be opened for writing at all
      EXPECT_EQ(File::OpenExclusive(c.name, PosixFiles()).LastError(), c.dos) << c.name;
    }
  }
  // Read-only, the file is still held for exclusive use.
  File holder = File::OpenReadExclusive("plain.dbf", PosixFiles());
  ASSERT_TRUE(holder.IsOpen());
  EXPECT_EQ(File::OpenReadExclusive("plain.dbf", PosixFiles()).LastError(), 32);
  EXPECT_EQ(File::OpenExclusive("plain.dbf", PosixFiles()).LastError(), 32);
  EXPECT_EQ(File::CreateExclusive("plain.dbf", PosixFiles()).LastError(), 32);
  ::close(listening);
}

// An open given up after it succeeded (a refused lock, a failed cut) closes its descriptor once, and only its own.
TEST(DosError, AnOpenGivenUpClosesItsDescriptorOnce) {
  for (const testing::FileCall step : {testing::FileCall::kLock, testing::FileCall::kCut}) {
    testing::ScratchDir dir;
    testing::WriteFile("geo.dbf", "not empty");
    testing::FaultyFiles files;
    files.FailCallOf(step, "geo.dbf", 1, {EIO});
    EXPECT_EQ(File::CreateExclusive("geo.dbf", files).LastError(), 31) << testing::CallName(step);
    std::size_t closes = 0;
    for (const testing::RecordedCall& call : files.Calls()) {
      EXPECT_NE(call.file, "(not open)") << testing::CallName(call.call) << " after " << testing::CallName(step);
      closes += call.call == testing::FileCall::kClose;
    }
    EXPECT_EQ(closes, 1u) << testing::CallName(step);
    EXPECT_EQ(files.OpenDescriptors(), 0u);
  }
}

}  // namespace
}  // namespace tambrix::value
