/*
 * Checks how the arguments of keep_awake and schedule_power become typed requests, and which
 * message each bad value gives. Both readers are called directly with a fixed time, so no mailbox,
 * client or engine takes part. Tables of bad input go through a helper that turns a thrown
 * ActionError into its message, and good input is compared field by field. Some checks look at
 * real processes, so the tests make what they need: a child that has already ended for a dead pid,
 * and a renamed copy of sleep for a running application.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/velk_actions.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane {
namespace {

const Date kNow = dateFromSeconds(1'750'000'000.0);
// Begins with the closing quote of the quoted argument, so a row only adds the part before it, as
// in "'then: sleep".
const std::string kNeedsCondition =
    "' needs a stop condition (duration, until, while_app, while_pid or until_downloads_done).";

// Goes through JSONValue::object, so the members take the same form as arguments that came from
// JSON.
Arguments args(std::initializer_list<std::pair<std::string, JSONValue>> members) {
  return Arguments(*JSONValue::object(members).objectValue());
}

// The message of the ActionError that reading throws, or "" when it succeeds.
template <typename Read>
std::string failure(Read read) {
  // Only ActionError is caught, so an exception of another type escapes and fails the test. The
  // empty string for success can never equal one of the expected messages.
  try {
    read();
  } catch (const ActionError& error) {
    return error.message();
  }
  return "";
}

// A pid that surely names no process: a child that has been reaped.
int32_t deadPid() {
  pid_t child = ::fork();
  // Leaves with _exit so that the child does not run the test program's exit handlers or flush
  // output buffers copied from the parent.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Once waitpid has returned, the number is free again. Linux hands out pids in rising order, so
  // it is not reused right away.
  return child;
}

TEST(KeepAwakeArgumentsTest, Messages) {
  // Taken once, because the same number has to stand in both the argument and the expected
  // message.
  const int32_t dead = deadPid();
  // Numbers given as "minutes" are turned into a duration text before they are judged, which is
  // why 0 is reported as '0.0m' and -5 as '-5.0m'. A "minutes" that is no number is refused even
  // when a good "duration" stands beside it.
  struct Case {
    Arguments arguments;
    // For "then", case is ignored on input and the message shows the lower-case word. Keeping the
    // display on or setting a battery limit does not count as a stop condition. The battery rows,
    // 96 and -1, lie just outside the accepted range at either end.
    std::string message;
  } cases[] = {
      {.arguments = args({{"duration", "0m"}}),
       .message = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"duration", "-5"}}),
       .message = "Could not read duration '-5'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"duration", "5ms"}}),
       .message = "Could not read duration '5ms'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"minutes", 0}}),
       .message = "Could not read duration '0.0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"minutes", -5}}),
       .message = "Could not read duration '-5.0m'. Use e.g. 90m, 2h, 1h30m."},
      // About 285 years: a readable duration, but it would end after the last time the mailbox can write.
      {.arguments = args({{"duration", "150000000m"}}),
       .message = "Could not read duration '150000000m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"minutes", 1.5e8}}),
       .message = "Could not read duration '150000000.0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = args({{"minutes", "abc"}, {"duration", "2h"}}), .message = "'minutes' must be a number."},
      {.arguments = args({{"until", "whenever"}}),
       .message = "Could not read time 'whenever'. Use e.g. 23:30, 6:00 tomorrow, 7am."},
      {.arguments = args({{"while_app", "No Such Application Anywhere"}}),
       .message =
           "No running app matches 'No Such Application Anywhere'. Use its name as shown in the application "
           "menu or its desktop id."},
      {.arguments = args({{"while_pid", 0}}), .message = "while_pid must be a process ID."},
      {.arguments = args({{"while_pid", 2147483647}}), .message = "while_pid must be a process ID."},
      {.arguments = args({{"while_pid", dead}}),
       .message = "No process with ID " + std::to_string(dead) + " is running."},
      {.arguments = args({{"stop_below_battery", 96}}),
       .message = "stop_below_battery must be 0–95 (0 turns the battery guard off)."},
      {.arguments = args({{"stop_below_battery", -1}}),
       .message = "stop_below_battery must be 0–95 (0 turns the battery guard off)."},
      {.arguments = args({{"then", "hibernate"}}), .message = "'then' must be none, sleep or shutdown."},
      {.arguments = args({{"then", "sleep"}}), .message = "'then: sleep" + kNeedsCondition},
      {.arguments = args({{"then", "SHUTDOWN"}, {"keep_display_on", true}, {"stop_below_battery", 20}}),
       .message = "'then: shutdown" + kNeedsCondition},
      {.arguments = args({{"reason", std::string(VelkActions::maxTextCharacters + 1, 'r')}}),
       .message = "reason is too long (at most 500 characters)."},
      {.arguments = args({{"while_app", std::string(1'000'000, 'a')}}),
       .message = "while_app is too long (at most 500 characters)."},
      {.arguments = args({{"until", std::string(10'000'000, '1')}}),
       .message = "until is too long (at most 500 characters)."},
      // Arguments are read in a fixed order: the duration comes first.
      {.arguments = args({{"then", "hibernate"}, {"duration", "soon"}}),
       .message = "Could not read duration 'soon'. Use e.g. 90m, 2h, 1h30m."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(JSONValue(c.arguments.raw()).jsonLine());
    EXPECT_EQ(failure([&] { VelkActions::request(c.arguments, kNow); }), c.message);
  }
}

TEST(KeepAwakeArgumentsTest, TheLimitCountsCharactersNotBytes) {
  std::string longest;
  // Each of these characters takes four bytes in UTF-8. If the limit of 500 were counted in bytes,
  // this text of 2000 bytes would be refused, and so would any text of more than 125 of them.
  for (size_t i = 0; i < VelkActions::maxTextCharacters; ++i) longest += "\U0001F600";
  EXPECT_EQ(VelkActions::request(args({{"reason", longest}}), kNow).reason, longest);
  // One more character makes 501, although it adds only a single byte.
  EXPECT_EQ(failure([&] { VelkActions::request(args({{"reason", longest + "!"}}), kNow); }),
            "reason is too long (at most 500 characters).");
}

TEST(KeepAwakeArgumentsTest, ValidRequests) {
  KeepAwakeRequest defaults;
  // Without arguments the request equals a default-constructed one, so a changed default in
  // KeepAwakeRequest shows up in what agents get.
  EXPECT_EQ(VelkActions::request(args({}), kNow), defaults);
  EXPECT_TRUE(VelkActions::request(args({}), kNow).isIndefinite());

  // The earlier of duration and until wins.
  EXPECT_EQ(VelkActions::request(args({{"duration", "2h"}, {"until", "60m"}}), kNow).until,
            kNow + std::chrono::hours(1));
  EXPECT_EQ(VelkActions::request(args({{"duration", "30m"}, {"until", "2h"}}), kNow).until,
            kNow + std::chrono::minutes(30));
  EXPECT_EQ(VelkActions::request(args({{"minutes", 90}}), kNow).until, kNow + std::chrono::minutes(90));
  // A number may come as text and with a decimal comma: "1,5" is one and a half minutes, or 90
  // seconds.
  EXPECT_EQ(VelkActions::request(args({{"minutes", "1,5"}}), kNow).until, kNow + std::chrono::seconds(90));
  EXPECT_EQ(VelkActions::request(args({{"minutes", 90}, {"duration", "10m"}}), kNow).until,
            kNow + std::chrono::minutes(10));
  // A century ahead is still a time the mailbox writes.
  EXPECT_EQ(VelkActions::request(args({{"duration", "876000h"}}), kNow).until,
            kNow + std::chrono::hours(876000));
  // A duration that is not a string counts as absent.
  EXPECT_EQ(VelkActions::request(args({{"duration", 90}}), kNow).until, std::nullopt);

  // The fraction is cut off and not rounded. Rounding would turn this process's id plus 0.7 into
  // the next id, which may belong to no process.
  EXPECT_EQ(VelkActions::request(args({{"while_pid", static_cast<double>(::getpid()) + 0.7}}), kNow).whilePID,
            ::getpid());
  // Init exists for everyone; for an ordinary user the null signal to it is refused with EPERM.
  EXPECT_EQ(VelkActions::request(args({{"while_pid", 1}}), kNow).whilePID, 1);
  // An empty name counts as absent and is not looked up, so it does not end in the "No running
  // app" message.
  EXPECT_EQ(VelkActions::request(args({{"while_app", ""}}), kNow).whileApp, std::nullopt);

  // Flags accept the string "yes" and the number 1, 50.7 is cut to 50, and "Sleep" is read without
  // regard to case. The download condition is needed here, since "then" is refused without
  // something that ends the session.
  auto request = VelkActions::request(args({{"until_downloads_done", "yes"},
                                            {"while_agents", false},
                                            {"stop_below_battery", 50.7},
                                            {"keep_display_on", 1},
                                            {"then", "Sleep"},
                                            {"reason", ""}}),
                                      kNow);
  EXPECT_TRUE(request.untilDownloadsDone);
  // A false flag leaves the field empty instead of storing false.
  EXPECT_EQ(request.whileAgents, std::nullopt);
  EXPECT_EQ(request.minBattery, 50);
  EXPECT_TRUE(request.keepDisplayOn);
  EXPECT_EQ(request.then, PowerAction::sleep);
  EXPECT_EQ(request.reason, "");

  // while_agents is a stop condition as well, which is why the shutdown is accepted here.
  request = VelkActions::request(
      args({{"while_agents", true}, {"then", "shutdown"}, {"stop_below_battery", 0}}), kNow);
  EXPECT_EQ(request.whileAgents, true);
  EXPECT_EQ(request.then, PowerAction::shutdown);
  // Exactly 0 turns the guard off and leaves no value. The next check shows the contrast: 0.5
  // gives a guard at 0, so the test for zero is made before the fraction is cut off.
  EXPECT_EQ(request.minBattery, std::nullopt);
  EXPECT_EQ(VelkActions::request(args({{"stop_below_battery", 0.5}}), kNow).minBattery, 0);
  EXPECT_EQ(VelkActions::request(args({{"then", "none"}}), kNow).then, PowerAction::none);
}

TEST(KeepAwakeArgumentsTest, WhileAppNeedsARunningApplication) {
  // A name no other test gives a process, since the check reads every running process.
  solvane::test_support::ScratchFolder data, bin;
  solvane::test_support::writeFile(
      data.path() / "applications" / "org.example.Probe.desktop",
      "[Desktop Entry]\nType=Application\nName=Argument Probe\nExec=argument-probe %f\n");
  // The copy carries the program name from the Exec line above, which is what ties the running
  // process to the desktop entry.
  auto program = solvane::test_support::copyProgram("/bin/sleep", bin.path() / "argument-probe");
  solvane::test_support::TestProcess viewer(program, {program.string(), "30"});

  solvane::test_support::ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().c_str());
  // The match ignores case, the leading space and the ".app" ending, while the request keeps the
  // text exactly as given.
  EXPECT_EQ(VelkActions::request(args({{"while_app", " argument probe.app"}}), kNow).whileApp,
            " argument probe.app");
  EXPECT_EQ(VelkActions::request(args({{"while_app", "ORG.EXAMPLE.PROBE"}}), kNow).whileApp,
            "ORG.EXAMPLE.PROBE");
  // The desktop entry is still installed after this, so the refusal that follows shows that a
  // running process is required.
  viewer.stop();
  EXPECT_EQ(
      failure([&] { VelkActions::request(args({{"while_app", "Argument Probe"}}), kNow); }),
      "No running app matches 'Argument Probe'. Use its name as shown in the application menu or its desktop id.");
}

TEST(ScheduleArgumentsTest, MessagesAndResults) {
  // "wake" has a message of its own, apart from other unusable words. An action that is not a
  // string, such as 3, is reported as missing and not as wrong.
  struct Case {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {.arguments = args({{"action", "WAKE"}, {"at", "2h"}}),
       .message = "Scheduled wake needs Solvane's helper, which is not available in this version."},
      {.arguments = args({{"action", "none"}, {"at", "2h"}}), .message = "action must be sleep or shutdown."},
      {.arguments = args({{"action", 3}, {"at", "2h"}}),
       .message = "Missing required string argument 'action'."},
      {.arguments = args({{"action", "sleep"}}), .message = "Missing required string argument 'at'."},
      {.arguments = args({{"action", "sleep"}, {"at", "someday"}}),
       .message = "Could not read time 'someday'. Use e.g. 23:30, in 45m, 2h."},
      {.arguments = args({{"action", "sleep"}, {"at", std::string(10'000'000, '1')}}),
       .message = "at is too long (at most 500 characters)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(failure([&] { VelkActions::scheduleArgs(c.arguments, kNow); }), c.message);
  }
  // The word is matched without regard to case, and "in 45m" counts from the time passed in.
  auto [action, at] = VelkActions::scheduleArgs(args({{"action", "Shutdown"}, {"at", "in 45m"}}), kNow);
  EXPECT_EQ(action, PowerAction::shutdown);
  EXPECT_EQ(at, kNow + std::chrono::minutes(45));
}

}  // namespace
}  // namespace solvane
