/*
 * Runs a real mailbox folder through its whole life. Requesters send commands as files into the
 * inbox, the app takes and deletes them and leaves replies in the outbox, and the app's state is
 * kept in one file beside the two folders. The tests cover the written bytes, age and order of
 * commands, damaged input, private permissions and ownership, and the lock that lets one app at a
 * time serve. They use the file system itself, with threads for the races. Cases that need a
 * second user are skipped where files cannot be given away.
 */
#include "engine/mailbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/private_files.h"
#include "platform/testing/other_user.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

Date at(std::string_view iso) { return *parseISODate(iso); }

// The path starts at the source directory set by the build, so the tests find their fixtures from
// any working directory.
std::string fixture(const char* name) {
  return platform::readWholeFile(fs::path(SOLVANE_SOURCE_DIR) / "engine/tests/fixtures" / name);
}

using test_support::modeOf;
using test_support::ScopedEnvironment;
using test_support::writeFile;

// GoogleTest builds a new object of this class for each test, so no test sees another's files.
class MailboxTest : public ::testing::Test {
 protected:
  // Only names the folder. Nothing is created on disk until a test writes, which lets tests check
  // what happens when the mailbox is missing. Sitting one level below the root also leaves room
  // beside it to catch files that escape.
  void SetUp() override { mailbox_ = Mailbox{root_ / "box"}; }

  // The arguments are empty, so callers vary just the id, which names the file, and the sending
  // time, which decides age and order.
  VelkCommand command(std::string id, Date sent) { return {std::move(id), "ping", {}, sent}; }

  // Must stay above root_: members are initialized in the order they are declared, and root_ reads
  // this folder's path.
  test_support::ScratchFolder folder_;
  const fs::path root_ = folder_.path();
  Mailbox mailbox_;
};

TEST_F(MailboxTest, DefaultBaseFollowsOrventHome) {
  // Fixes the fallback place, so the result does not depend on who runs the test.
  ScopedEnvironment data("XDG_DATA_HOME", "/xdg/data");
  struct Case {
    const char* orventHome;
    fs::path expected;
  };
  // The trailing space in "/srv/box " is kept as part of the name, and a relative path is resolved
  // against the current directory.
  const Case cases[] = {
      {.orventHome = nullptr, .expected = "/xdg/data/com.fennick.solvane"},
      {.orventHome = "", .expected = "/xdg/data/com.fennick.solvane"},
      {.orventHome = "/srv/box ", .expected = "/srv/box "},
      {.orventHome = "rel/box", .expected = fs::current_path() / "rel/box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orventHome ? c.orventHome : "(unset)");
    ScopedEnvironment home("ORVENT_HOME", c.orventHome);
    EXPECT_EQ(Mailbox::defaultBase(), c.expected);
  }
  // Working out the path must not create it.
  EXPECT_FALSE(fs::exists("/xdg/data"));
}

TEST_F(MailboxTest, WrittenFilesMatchTheDocumentedFormByteForByte) {
  VelkCommand cmd{"6F9619FF-8B86-4D11-B42D-00C04FC964FF",
                  "keep_awake",
                  {{"minutes", 30.0},
                   {"path", "/Users/an/Tải xuống"},
                   {"ratio", 0.5},
                   {"tags", JSONValue::array({"a", true, nullptr})}},
                  at("2025-06-18T09:30:00Z") + std::chrono::milliseconds(750)};
  mailbox_.send(cmd);
  // Comparing bytes and not decoded values means that a change in key order, spacing or escaping
  // fails too, even if the JSON would mean the same.
  EXPECT_EQ(platform::readWholeFile(mailbox_.inbox() / (cmd.id + ".json")), fixture("command.json"));

  VelkReply reply{cmd.id, true, "Keeping the computer awake until downloads finish — \"render/export\"."};
  mailbox_.reply(reply);
  // The reply's file has the same name as the command's but lies in the outbox. That is how a
  // requester finds the answer to its own command.
  EXPECT_EQ(platform::readWholeFile(mailbox_.outbox() / (cmd.id + ".json")), fixture("reply.json"));

  KeepAwakeRequest request;
  request.until = at("2025-06-18T21:30:00Z");
  request.whileApp = "com.apple.Safari";
  request.whilePID = 77;
  request.untilDownloadsDone = true;
  request.keepDisplayOn = true;
  request.then = PowerAction::shutdown;
  request.reason = "Render / export";
  request.whileAgents = true;
  request.minBattery = 15;
  AwakeSession session("0E984725-C51C-4BF4-9960-E1C80E27ABA0", at("2025-06-18T09:30:00Z"), request);
  session.downloadsQuietSince = at("2025-06-18T09:34:00Z");
  session.agentsQuietSince = at("2025-06-18T09:35:00Z");
  session.sawDownloadActivity = true;
  session.lidHeld = true;
  const AwakeState state{.session = session,
                         .schedule = PowerSchedule{PowerAction::sleep, at("2025-06-18T23:00:00Z")},
                         .lastEnded = "2025-06-18T09:00:00Z stopped",
                         .appPID = 4242,
                         .updated = at("2025-06-18T09:36:00Z")};
  mailbox_.saveState(state);
  EXPECT_EQ(platform::readWholeFile(mailbox_.stateURL()), fixture("state.json"));
  // Equality can hold because every date in the state is a whole second; a fraction would be lost
  // in writing.
  EXPECT_EQ(mailbox_.loadState(), state);
}

TEST_F(MailboxTest, TakesOnlyLowerCaseJsonFilesAndDeletesThem) {
  Date now = at("2025-06-18T10:00:00Z");
  mailbox_.send(command("A", now - std::chrono::seconds(10)));
  // The content is a valid, fresh command, so the upper-case ending alone is why the file is left.
  writeFile(mailbox_.inbox() / "B.JSON", mailbox_coder::encode(command("B", now)));
  writeFile(mailbox_.inbox() / "notes.txt", "hello");

  auto taken = mailbox_.takeCommands(now).commands;
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], command("A", now - std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(mailbox_.inbox() / "A.json"));
  EXPECT_TRUE(fs::exists(mailbox_.inbox() / "B.JSON"));
  EXPECT_TRUE(fs::exists(mailbox_.inbox() / "notes.txt"));
}

TEST_F(MailboxTest, AgeRuleAndBrokenFiles) {
  Date now = at("2025-06-18T10:00:00Z");
  // The limit is 120 seconds and excludes its end: an age of 120 is too old, 119 is still taken. A
  // command from the future has a negative age, here -3600 seconds, and so passes.
  mailbox_.send(command("stale", now - std::chrono::seconds(120)));
  mailbox_.send(command("fresh", now - std::chrono::seconds(119)));
  mailbox_.send(command("future", now + std::chrono::hours(1)));
  // 1750240800 is this test's 10:00:00 counted in Unix seconds. The age would be fine, so the file
  // is dropped for its form alone.
  writeFile(mailbox_.inbox() / "seconds.json",
            R"({"arguments":{},"id":"seconds","name":"ping","sent":1750240800})");
  writeFile(mailbox_.inbox() / "noargs.json",
            R"({"id":"noargs","name":"ping","sent":"2025-06-18T10:00:00Z"})");
  writeFile(mailbox_.inbox() / "broken.json", "{");

  auto taken = mailbox_.takeCommands(now).commands;
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, "fresh");
  EXPECT_EQ(taken[1].id, "future");
  // Stale and broken files are deleted along with the taken ones, so they do not come up again at
  // the next take.
  EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
  EXPECT_FALSE(fs::exists(mailbox_.outbox()));  // nothing is answered on their behalf
}

TEST_F(MailboxTest, CommandsComeBackOldestFirst) {
  // Sent out of order, so giving commands back in the order of writing would fail.
  for (const char* time : {"10:00:05", "10:00:01", "10:00:03"}) {
    mailbox_.send(command(time, at(std::string("2025-06-18T") + time + "Z")));
  }
  auto taken = mailbox_.takeCommands(at("2025-06-18T10:00:10Z")).commands;
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].id, "10:00:01");
  EXPECT_EQ(taken[1].id, "10:00:03");
  EXPECT_EQ(taken[2].id, "10:00:05");
}

TEST_F(MailboxTest, ABacklogIsListedOnceAndWorkedOffBeforeNewerCommands) {
  const Date now = at("2025-06-18T10:00:10Z");
  // Two more than one take hands out, so exactly two are left over after the first.
  const size_t flood = Mailbox::commandBatch + 2;
  std::vector<std::string> ids;
  for (size_t i = 0; i < flood; ++i) {
    // Counting from 1000 keeps the numbers equally long, up to 9000 of them, so the names sort in
    // the order they were made.
    ids.push_back("flood-" + std::to_string(1000 + i));
    mailbox_.send(command(ids.back(), now));
  }
  Mailbox::Backlog backlog;
  // The same backlog object has to be passed to each take, since it carries the listing from one
  // call to the next.
  Mailbox::CommandBatch first = mailbox_.takeCommands(now, &backlog);
  EXPECT_EQ(first.commands.size(), Mailbox::commandBatch);
  EXPECT_TRUE(first.moreWaiting);
  // The list still has its full length although a batch was already taken from it.
  EXPECT_EQ(backlog.files.size(), flood);

  // A newer command waits behind the backlog; a listed file that went away is skipped.
  mailbox_.send(command("newer", now));
  // Of the two leftovers one is removed, so the second take yields a single command.
  fs::remove(mailbox_.inbox() / (ids.back() + ".json"));
  Mailbox::CommandBatch second = mailbox_.takeCommands(now, &backlog);
  ASSERT_EQ(second.commands.size(), 1u);
  // A listed file that has vanished is not reported as unreadable, so nobody gets an answer about
  // it.
  EXPECT_TRUE(second.unreadable.empty());
  // Worked off, the backlog asks for one more take that lists the inbox again.
  EXPECT_TRUE(second.moreWaiting);

  // The inbox is listed afresh here, which is when the newer command is first seen. It fits in one
  // batch, so nothing more is waiting.
  Mailbox::CommandBatch third = mailbox_.takeCommands(now, &backlog);
  ASSERT_EQ(third.commands.size(), 1u);
  EXPECT_EQ(third.commands[0].id, "newer");
  EXPECT_FALSE(third.moreWaiting);
  EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
}

TEST_F(MailboxTest, MissingInboxAndStateGiveNothing) {
  EXPECT_TRUE(mailbox_.takeCommands(currentDate()).commands.empty());
  EXPECT_EQ(mailbox_.loadState(), std::nullopt);
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
  // None of the three readers may create the mailbox as a side effect.
  EXPECT_FALSE(fs::exists(mailbox_.base));
}

TEST_F(MailboxTest, BrokenReplyStaysUntilReplaced) {
  // Cut off in the middle of the JSON. A broken command is deleted when taken, but a broken reply
  // stays in place, and the requester can simply ask again.
  writeFile(mailbox_.outbox() / "A.json", "{\"id\":");
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
  EXPECT_TRUE(fs::exists(mailbox_.outbox() / "A.json"));

  mailbox_.reply({"A", false, "nope"});
  // The extra parentheses keep the commas inside the braces from being read as separators of macro
  // arguments.
  EXPECT_EQ(mailbox_.takeReply("A"), (VelkReply{"A", false, "nope"}));
  EXPECT_FALSE(fs::exists(mailbox_.outbox() / "A.json"));
  // Taking a reply removes it, so it can be had only once.
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
}

TEST_F(MailboxTest, WritesCreatePrivateFoldersAndFiles) {
  ::umask(022);
  mailbox_.reply({"A", true, "ok"});
  // These two writes leave two entries in the base folder, the outbox and the state file. The
  // inbox is not created, since nothing was sent.
  mailbox_.saveState(AwakeState{.updated = at("2025-06-18T10:00:00Z")});
  // A umask of 022 would leave folders at 0755 and files at 0644 by default, so the private modes
  // must be asked for by the writing code.
  EXPECT_EQ(modeOf(mailbox_.base), 0700u);
  EXPECT_EQ(modeOf(mailbox_.outbox()), 0700u);
  EXPECT_EQ(modeOf(mailbox_.outbox() / "A.json"), 0600u);
  EXPECT_EQ(modeOf(mailbox_.stateURL()), 0600u);
  // Only the finished files remain: no temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(mailbox_.base), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(mailbox_.outbox()), fs::directory_iterator()), 1);
}

TEST_F(MailboxTest, WriteFailuresAreThrown) {
  // A file in the folder's place stops the writes even for root, whom permission bits would not
  // hold back.
  writeFile(root_ / "box", "a file where the folder should be");
  EXPECT_THROW(mailbox_.send(command("A", currentDate())), fs::filesystem_error);
  EXPECT_THROW(mailbox_.reply({"A", true, "ok"}), fs::filesystem_error);
  EXPECT_THROW(mailbox_.saveState(AwakeState()), fs::filesystem_error);
}

TEST_F(MailboxTest, IdsCannotReachOutsideTheirFolder) {
  // From the inbox or the outbox, "../state" plus ".json" would land on the mailbox's own state
  // file, and "../../escaped" would land beside the mailbox in the test's root.
  EXPECT_THROW(mailbox_.send(command("../state", currentDate())), fs::filesystem_error);
  EXPECT_THROW(mailbox_.reply({"../state", true, "ok"}), fs::filesystem_error);
  EXPECT_THROW(mailbox_.reply({"../../escaped", true, "ok"}), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(mailbox_.stateURL()));
  EXPECT_FALSE(fs::exists(root_ / "escaped.json"));
  // Reading with such an id gives nothing, while writing with one throws.
  EXPECT_EQ(mailbox_.takeReply("../state"), std::nullopt);
}

TEST_F(MailboxTest, ConcurrentSendersAndOneTakerSeeEachCommandExactlyOnce) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 150;
  // Each sender lowers this after its last send, so zero means that every command is already in
  // the inbox.
  std::atomic<int> sendersLeft{kSenders};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) {
        // Sender and counter together make each id unique, so an id seen twice means a command
        // taken twice.
        mailbox_.send(command(std::to_string(s) + "-" + std::to_string(i), currentDate()));
      }
      --sendersLeft;
    });
  }
  // A multiset keeps repeats, which a set would hide.
  std::multiset<std::string> seen;
  bool lastRound = false;
  while (!lastRound) {
    // The counter must be read before the take. Read afterwards, it could reach zero thanks to a
    // command sent just after the inbox was listed, and the loop would end with that command still
    // there.
    lastRound = sendersLeft == 0;  // passes until the inbox is empty after every sender finished
    Mailbox::CommandBatch batch = mailbox_.takeCommands(currentDate());
    for (auto& taken : batch.commands) seen.insert(taken.id);
    // One take is limited to a batch, so the loop goes on until a take reports nothing left, even
    // after all senders are done.
    if (batch.moreWaiting) lastRound = false;
  }
  // Joined before the first assertion: a failed ASSERT returns at once, and destroying a thread
  // that is still joinable ends the program.
  for (auto& sender : senders) sender.join();

  // Every command was young when taken, so none may be dropped by age; none may come twice.
  ASSERT_EQ(seen.size(), static_cast<size_t>(kSenders * kPerSender));
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
  EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
}

TEST_F(MailboxTest, StateReaderNeverSeesAPartialFile) {
  AwakeState small{.updated = at("2025-06-18T10:00:00Z")};
  AwakeState large = small;
  // Makes the two states very different in length, so a file rewritten in place would be likely to
  // show up cut short or mixed.
  large.lastEnded = std::string(64 * 1024, 'x');
  // Saved before the writer starts, so a state exists throughout and a missing one counts as a
  // failure below.
  mailbox_.saveState(small);

  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) mailbox_.saveState(i % 2 ? small : large);
    done = true;
  });
  int reads = 0;
  int failures = 0;
  while (!done) {
    auto state = mailbox_.loadState();
    ++reads;
    // Either complete state is right, since the reader cannot know which write came last.
    if (!state || (*state != small && *state != large)) ++failures;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(failures, 0);
}

// A command id in the form every requester uses.
const std::string kID = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";

TEST_F(MailboxTest, FilesThatAreNotFilesAreBrokenAndNeverBlock) {
  const Date now = at("2025-06-18T10:00:00Z");
  struct Case {
    std::string label;
    std::function<void(const fs::path&)> make;  // makes the file at the given place
  };
  // Each kind would trouble a plain read in its own way. Opening a FIFO for reading waits for a
  // writer, /dev/zero never ends, and the large file is one byte over the limit. The last is short
  // but holds a byte that UTF-8 does not allow.
  const Case cases[] = {
      {.label = "a FIFO", .make = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {.label = "a link to an endless device",
       .make = [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {.label = "a file over 1 MiB",
       .make = [](const fs::path& f) { writeFile(f, std::string(Mailbox::maxFileBytes + 1, ' ')); }},
      {.label = "text that is not UTF-8",
       .make = [](const fs::path& f) { writeFile(f, "{\"id\":\"\xff\"}"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the case before left, such as the broken reply, which taking does not remove.
    // For a link, the link itself is deleted and not the device behind it.
    fs::remove_all(mailbox_.base);
    fs::create_directories(mailbox_.inbox());
    fs::create_directories(mailbox_.outbox());
    c.make(mailbox_.inbox() / (kID + ".json"));
    c.make(mailbox_.inbox() / "notes.json");  // not a requester's id: nobody waits for an answer
    c.make(mailbox_.outbox() / (kID + ".json"));
    c.make(mailbox_.stateURL());

    Mailbox::CommandBatch batch = mailbox_.takeCommands(now);
    EXPECT_TRUE(batch.commands.empty());
    // Both inbox files are broken and both are removed, but only the one named by a requester's id
    // is reported for an answer.
    EXPECT_EQ(batch.unreadable, std::vector<std::string>{kID});
    EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
    EXPECT_EQ(mailbox_.takeReply(kID), std::nullopt);
    EXPECT_EQ(mailbox_.loadState(), std::nullopt);
    // A broken state is no state for either reader. An exception from readState is kept for a file
    // or folder that is refused.
    EXPECT_EQ(mailbox_.readState(), std::nullopt);
    // The app's next write replaces the broken state file with a real one.
    mailbox_.saveState(AwakeState{.updated = now});
    EXPECT_EQ(mailbox_.loadState(), AwakeState{.updated = now});
  }
}

TEST_F(MailboxTest, AFolderNamedLikeACommandIsLeftAloneAndNeverAnswered) {
  const Date now = at("2025-06-18T10:00:00Z");
  const fs::path folder = mailbox_.inbox() / (kID + ".json");
  // The inner folder makes this one non-empty, so a simple remove could not delete it.
  fs::create_directories(folder / "inside");
  // The second round shows that the folder left behind causes no report later either. With
  // moreWaiting false, a caller that loops on it does not spin over an entry that will not go
  // away.
  for (int tick = 0; tick < 2; ++tick) {
    SCOPED_TRACE(tick);
    Mailbox::CommandBatch batch = mailbox_.takeCommands(now);
    EXPECT_TRUE(batch.commands.empty());
    EXPECT_TRUE(batch.unreadable.empty());
    EXPECT_FALSE(batch.moreWaiting);
  }
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

TEST_F(MailboxTest, AMailboxThatIsNotOursAloneIsRefused) {
  // A case prepares a mailbox in some state and names the refusal expected from it. The checks
  // below work out from refusedPath which operations must fail.
  struct Case {
    std::string label;
    std::function<void(const Mailbox&)> prepare;
    std::string refusal = {};      // the message's tail after the path; empty when the mailbox is used
    std::string refusedPath = {};  // below the test's root
    // Changing a file's owner takes privileges that an ordinary test run lacks.
    bool needsRoot = false;
  };
  using test_support::makeFolder;
  auto giveAway = [](const fs::path& path) { ASSERT_TRUE(test_support::giveToOtherUser(path)); };
  // The folder in the mailbox, a link to a private folder beside it.
  auto linkedAway = [](const Mailbox& m, const fs::path& folder) {
    // Both folders are private and our own, so the link is the only thing left to object to.
    makeFolder(m.base, 0700);
    makeFolder(m.base.parent_path() / "elsewhere", 0700);
    fs::create_directory_symlink(m.base.parent_path() / "elsewhere", folder);
  };
  const Case cases[] = {
      {.label = "another user's folder, open to all",
       .prepare =
           [&](const Mailbox& m) {
             makeFolder(m.base, 0777);
             giveAway(m.base);
           },
       .refusal = "it belongs to another user",
       .refusedPath = "box",
       .needsRoot = true},
      {.label = "another user's folder, private",
       .prepare =
           [&](const Mailbox& m) {
             makeFolder(m.base, 0700);
             giveAway(m.base);
           },
       .refusal = "it belongs to another user",
       .refusedPath = "box",
       .needsRoot = true},
      {.label = "another user's inbox",
       .prepare =
           [&](const Mailbox& m) {
             makeFolder(m.inbox(), 0700);
             giveAway(m.inbox());
           },
       .refusal = "it belongs to another user",
       .refusedPath = "box/inbox",
       .needsRoot = true},
      {.label = "another user's state file",
       .prepare =
           [&](const Mailbox& m) {
             m.saveState(AwakeState());
             giveAway(m.stateURL());
           },
       .refusal = "it belongs to another user",
       .refusedPath = "box/state.json",
       .needsRoot = true},
      {.label = "a state file others can write",
       .prepare =
           [&](const Mailbox& m) {
             // A state file open to others is refused, whereas our own folder with open
             // permissions is tightened and used, as the last case shows.
             m.saveState(AwakeState());
             ::chmod(m.stateURL().c_str(), 0666);
           },
       .refusal = "other users can write to it",
       .refusedPath = "box/state.json"},
      {.label = "an inbox that is a link",
       .prepare = [&](const Mailbox& m) { linkedAway(m, m.inbox()); },
       .refusal = "it is a symbolic link",
       .refusedPath = "box/inbox"},
      {.label = "an outbox that is a link",
       .prepare = [&](const Mailbox& m) { linkedAway(m, m.outbox()); },
       .refusal = "it is a symbolic link",
       .refusedPath = "box/outbox"},
      {.label = "our own folder, open to all, is tightened",
       .prepare =
           [&](const Mailbox& m) {
             makeFolder(m.inbox(), 0777);
             ::chmod(m.base.c_str(), 0777);
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Skips the single case, so the others still run without the privilege.
    if (c.needsRoot && !test_support::canGiveAway()) continue;
    fs::remove_all(root_);
    fs::create_directories(root_);
    c.prepare(mailbox_);
    // For a linked inbox this gives the root's path followed by "/box/inbox: it is a symbolic
    // link.", all after "Solvane will not use ".
    const std::string message =
        c.refusal.empty()
            ? ""
            : "Solvane will not use " + (root_ / c.refusedPath).string() + ": " + c.refusal + ".";
    // Turns a refusal into its message, and a call that went through into no text, so both
    // outcomes can be compared in one line. Other exceptions are not caught and fail the test.
    auto refusalOf = [](const std::function<void()>& use) -> std::string {
      try {
        use();
      } catch (const MailboxRefused& refused) {
        return refused.message();
      }
      return "";
    };
    // Must report trouble in any of the places, state file included, whereas the operations below
    // object just to the places they use.
    EXPECT_EQ(refusalOf([&] { mailbox_.verify(); }), message);
    const bool stateRefused = c.refusedPath.ends_with("state.json");
    const bool folderRefused = !c.refusal.empty() && !stateRefused;
    if (c.refusedPath != "box/outbox") {
      // Sending does not touch the state file, so a refused one does not stop it.
      EXPECT_EQ(refusalOf([&] { mailbox_.send(command(kID, currentDate())); }), stateRefused ? "" : message);
    }
    // Reading the state depends on the base folder and the file itself. A bad inbox or outbox
    // makes no difference.
    EXPECT_EQ(refusalOf([&] { mailbox_.readState(); }),
              stateRefused || c.refusedPath == "box" ? message : "");
    const bool outboxRefused = c.refusedPath == "box" || c.refusedPath == "box/outbox";
    // A reply needs the base folder and the outbox, so it still goes through when the inbox or the
    // state file is refused.
    EXPECT_EQ(refusalOf([&] { mailbox_.reply({kID, true, "ok"}); }), outboxRefused ? message : "");
    // Nothing lands in a folder that is refused, and nothing is taken from it.
    if (folderRefused) {
      // Taking commands from a refused mailbox gives an empty batch and does not throw.
      EXPECT_TRUE(mailbox_.takeCommands(currentDate()).commands.empty());
      EXPECT_FALSE(fs::exists(root_ / "elsewhere" / (kID + ".json")));
      if (c.refusedPath == "box") {
        EXPECT_FALSE(fs::exists(mailbox_.outbox() / (kID + ".json")));
        EXPECT_THROW(mailbox_.claimForApp(), MailboxRefused);
      }
    } else {
      // Takes back the reply written a few lines above, which shows that the mailbox is still
      // usable with a refused state file or after tightening.
      EXPECT_EQ(mailbox_.takeReply(kID), (VelkReply{kID, true, "ok"}));
      // In the last case the folders were opened to 0777 before use, so 0700 here means that the
      // calls above tightened them.
      EXPECT_EQ(modeOf(mailbox_.base), 0700u);
      EXPECT_EQ(modeOf(mailbox_.inbox()), 0700u);
    }
  }
}

TEST_F(MailboxTest, OneAppAtATimeClaimsTheMailbox) {
  EXPECT_FALSE(mailbox_.appIsServing());
  // The claim lasts as long as this object lives; it also creates the base folder with private
  // permissions.
  std::optional<platform::FileLock> first = mailbox_.claimForApp();
  ASSERT_TRUE(first);
  EXPECT_EQ(modeOf(mailbox_.base), 0700u);
  EXPECT_TRUE(mailbox_.appIsServing());
  // The second claim comes from the same process and must fail too. A POSIX record lock would not
  // do, since it never conflicts with its own process.
  EXPECT_FALSE(mailbox_.claimForApp());
  // The claim belongs to one folder, so another mailbox is unaffected.
  EXPECT_FALSE(Mailbox{root_ / "other"}.appIsServing());
  first.reset();
  EXPECT_FALSE(mailbox_.appIsServing());
  // The lock returned here is a temporary and is released at the end of the statement.
  EXPECT_TRUE(mailbox_.claimForApp());
}

TEST_F(MailboxTest, TemporaryFilesOfKilledWritersAreRemoved) {
  // Far above any process id the kernel hands out.
  const std::string dead = "2147483600";
  const std::string alive = std::to_string(::getpid());
  mailbox_.saveState(AwakeState());
  mailbox_.reply({kID, true, "ok"});
  fs::create_directories(mailbox_.inbox());
  // One leftover for each folder that is written to. The name is a dot, the final file's name, the
  // writer's pid, two more numbers and ".tmp".
  const std::vector<fs::path> stale = {
      mailbox_.base / (".state.json." + dead + "-0-123456789.tmp"),
      mailbox_.inbox() / ("." + kID + ".json." + dead + "-7-1.tmp"),
      mailbox_.outbox() / ("." + kID + ".json." + dead + "-2-99.tmp"),
  };
  // Near misses guard the name pattern: one has no pid at all, one lacks the last number and one
  // lacks the leading dot. The finished files must stay as well.
  const std::vector<fs::path> kept = {
      mailbox_.base / (".state.json." + alive + "-0-5.tmp"),  // a write in progress
      mailbox_.base / ".state.json.tmp",                      // not a name our writes use
      mailbox_.base / (".state.json." + dead + "-0.tmp"),
      mailbox_.base / ("state.json." + dead + "-0-5.tmp"),
      mailbox_.stateURL(),
      mailbox_.outbox() / (kID + ".json"),
  };
  for (const fs::path& file : stale) writeFile(file, "{");
  for (const fs::path& file : kept) {
    // The state and the reply already exist with real content and are not overwritten.
    if (!fs::exists(file)) writeFile(file, "{");
  }
  // Our own pid, on a file written a day before this process started: a writer that died, whose pid
  // was given out again (to us).
  const fs::path reused = mailbox_.base / (".state.json." + alive + "-3-5.tmp");
  writeFile(reused, "{");
  // The pid alone would say that the writer lives. Only the file's age, older than the process
  // with that pid, shows that another process wrote it.
  fs::last_write_time(reused, fs::file_time_type::clock::now() - std::chrono::hours(24));
  mailbox_.removeStaleTemporaryFiles();
  EXPECT_FALSE(fs::exists(reused));
  for (const fs::path& file : stale) {
    SCOPED_TRACE(file.string());
    EXPECT_FALSE(fs::exists(file));
  }
  for (const fs::path& file : kept) {
    SCOPED_TRACE(file.string());
    EXPECT_TRUE(fs::exists(file));
  }
}

TEST(VelkInfoTest, NotificationNameIsTheIdentifierWithCommandSuffix) {
  // Both sides are made into strings, so the characters are compared and not addresses. Code that
  // listens for the notification depends on this exact name.
  EXPECT_EQ(std::string(VelkInfo::commandNotification), std::string(VelkInfo::appID) + ".command");
}

}  // namespace
}  // namespace solvane
