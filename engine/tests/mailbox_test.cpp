#include "engine/mailbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "core/file_io.h"
#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/tests/test_env.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

Date at(std::string_view iso) { return *parseISODate(iso); }

std::string fixture(const char* name) {
  return readWholeFile(fs::path(SOLVANE_SOURCE_DIR) / "engine/tests/fixtures" / name);
}

void put(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

using testing::ScopedEnvironment;

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "mailbox-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    mailbox_ = Mailbox{root_ / "box"};
  }
  void TearDown() override { fs::remove_all(root_); }

  VelkCommand command(std::string id, Date sent) { return {std::move(id), "ping", {}, sent}; }

  fs::path root_;
  Mailbox mailbox_;
};

TEST_F(MailboxTest, DefaultBaseFollowsOrventHome) {
  ScopedEnvironment data("XDG_DATA_HOME", "/xdg/data");
  struct Case {
    const char* orventHome;
    fs::path expected;
  };
  const Case cases[] = {
      {nullptr, "/xdg/data/com.fennick.solvane"},
      {"", "/xdg/data/com.fennick.solvane"},
      {"/srv/box ", "/srv/box "},
      {"rel/box", fs::current_path() / "rel/box"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment home("ORVENT_HOME", c.orventHome);
    EXPECT_EQ(Mailbox::defaultBase(), c.expected) << (c.orventHome ? c.orventHome : "(unset)");
  }
  EXPECT_FALSE(fs::exists("/xdg/data"));
}

TEST_F(MailboxTest, WrittenFilesMatchTheDocumentedFormByteForByte) {
  VelkCommand cmd{"6F9619FF-8B86-4D11-B42D-00C04FC964FF",
                  "keep_awake",
                  {{"minutes", 30.0},
                   {"path", "/Users/an/Tải xuống"},
                   {"ratio", 0.5},
                   {"tags", JSONValue::array({"a", true, nullptr})}},
                  addSeconds(at("2025-06-18T09:30:00Z"), 0.75)};
  mailbox_.send(cmd);
  EXPECT_EQ(readWholeFile(mailbox_.inbox() / (cmd.id + ".json")), fixture("command.json"));

  VelkReply reply{cmd.id, true, "Keeping the computer awake until downloads finish — \"render/export\"."};
  mailbox_.reply(reply);
  EXPECT_EQ(readWholeFile(mailbox_.outbox() / (cmd.id + ".json")), fixture("reply.json"));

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
  AwakeState state(session, PowerSchedule{PowerAction::sleep, at("2025-06-18T23:00:00Z")},
                   at("2025-06-18T09:36:00Z"));
  state.lastEnded = "2025-06-18T09:00:00Z stopped";
  state.appPID = 4242;
  mailbox_.saveState(state);
  EXPECT_EQ(readWholeFile(mailbox_.stateURL()), fixture("state.json"));
  EXPECT_EQ(mailbox_.loadState(), state);
}

TEST_F(MailboxTest, TakesOnlyLowerCaseJsonFilesAndDeletesThem) {
  Date now = at("2025-06-18T10:00:00Z");
  mailbox_.send(command("A", addSeconds(now, -10)));
  put(mailbox_.inbox() / "B.JSON", mailbox_coder::encode(command("B", now)));
  put(mailbox_.inbox() / "notes.txt", "hello");

  auto taken = mailbox_.takeCommands(now);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], command("A", addSeconds(now, -10)));
  EXPECT_FALSE(fs::exists(mailbox_.inbox() / "A.json"));
  EXPECT_TRUE(fs::exists(mailbox_.inbox() / "B.JSON"));
  EXPECT_TRUE(fs::exists(mailbox_.inbox() / "notes.txt"));
}

TEST_F(MailboxTest, AgeRuleAndBrokenFiles) {
  Date now = at("2025-06-18T10:00:00Z");
  mailbox_.send(command("stale", addSeconds(now, -120)));
  mailbox_.send(command("fresh", addSeconds(now, -119)));
  mailbox_.send(command("future", addSeconds(now, 3600)));
  put(mailbox_.inbox() / "seconds.json",
      R"({"arguments":{},"id":"seconds","name":"ping","sent":1750240800})");
  put(mailbox_.inbox() / "noargs.json", R"({"id":"noargs","name":"ping","sent":"2025-06-18T10:00:00Z"})");
  put(mailbox_.inbox() / "broken.json", "{");

  auto taken = mailbox_.takeCommands(now);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, "fresh");
  EXPECT_EQ(taken[1].id, "future");
  EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
  EXPECT_FALSE(fs::exists(mailbox_.outbox()));  // nothing is answered on their behalf
}

TEST_F(MailboxTest, CommandsComeBackOldestFirst) {
  for (const char* time : {"10:00:05", "10:00:01", "10:00:03"}) {
    mailbox_.send(command(time, at(std::string("2025-06-18T") + time + "Z")));
  }
  auto taken = mailbox_.takeCommands(at("2025-06-18T10:00:10Z"));
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].id, "10:00:01");
  EXPECT_EQ(taken[1].id, "10:00:03");
  EXPECT_EQ(taken[2].id, "10:00:05");
}

TEST_F(MailboxTest, MissingInboxAndStateGiveNothing) {
  EXPECT_TRUE(mailbox_.takeCommands(currentDate()).empty());
  EXPECT_EQ(mailbox_.loadState(), std::nullopt);
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
  EXPECT_FALSE(fs::exists(mailbox_.base));
}

TEST_F(MailboxTest, BrokenReplyStaysUntilReplaced) {
  put(mailbox_.outbox() / "A.json", "{\"id\":");
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
  EXPECT_TRUE(fs::exists(mailbox_.outbox() / "A.json"));

  mailbox_.reply({"A", false, "nope"});
  EXPECT_EQ(mailbox_.takeReply("A"), (VelkReply{"A", false, "nope"}));
  EXPECT_FALSE(fs::exists(mailbox_.outbox() / "A.json"));
  EXPECT_EQ(mailbox_.takeReply("A"), std::nullopt);
}

TEST_F(MailboxTest, WritesCreatePrivateFoldersAndFiles) {
  ::umask(022);
  mailbox_.reply({"A", true, "ok"});
  mailbox_.saveState(AwakeState(std::nullopt, std::nullopt, at("2025-06-18T10:00:00Z")));
  EXPECT_EQ(modeOf(mailbox_.base), 0700u);
  EXPECT_EQ(modeOf(mailbox_.outbox()), 0700u);
  EXPECT_EQ(modeOf(mailbox_.outbox() / "A.json"), 0600u);
  EXPECT_EQ(modeOf(mailbox_.stateURL()), 0600u);
  // Only the finished files remain: no temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(mailbox_.base), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(mailbox_.outbox()), fs::directory_iterator()), 1);
}

TEST_F(MailboxTest, WriteFailuresAreThrownBySendAndSwallowedByReplyAndSaveState) {
  put(root_ / "box", "a file where the folder should be");
  EXPECT_THROW(mailbox_.send(command("A", currentDate())), fs::filesystem_error);
  EXPECT_NO_THROW(mailbox_.reply({"A", true, "ok"}));
  EXPECT_NO_THROW(mailbox_.saveState(AwakeState()));
}

TEST_F(MailboxTest, IdsCannotReachOutsideTheirFolder) {
  EXPECT_THROW(mailbox_.send(command("../state", currentDate())), fs::filesystem_error);
  mailbox_.reply({"../state", true, "ok"});
  mailbox_.reply({"../../escaped", true, "ok"});
  EXPECT_FALSE(fs::exists(mailbox_.stateURL()));
  EXPECT_FALSE(fs::exists(root_ / "escaped.json"));
  EXPECT_EQ(mailbox_.takeReply("../state"), std::nullopt);
}

TEST_F(MailboxTest, ConcurrentSendersAndOneTakerSeeEachCommandExactlyOnce) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 150;
  std::atomic<int> sendersLeft{kSenders};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) {
        mailbox_.send(command(std::to_string(s) + "-" + std::to_string(i), currentDate()));
      }
      --sendersLeft;
    });
  }
  std::multiset<std::string> seen;
  bool lastRound = false;
  while (!lastRound) {
    lastRound = sendersLeft == 0;  // one more pass after every sender finished
    for (auto& taken : mailbox_.takeCommands(currentDate())) seen.insert(taken.id);
  }
  for (auto& sender : senders) sender.join();

  // Every command was young when taken, so none may be dropped by age; none may come twice.
  ASSERT_EQ(seen.size(), static_cast<size_t>(kSenders * kPerSender));
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
  EXPECT_TRUE(fs::is_empty(mailbox_.inbox()));
}

TEST_F(MailboxTest, StateReaderNeverSeesAPartialFile) {
  AwakeState small(std::nullopt, std::nullopt, at("2025-06-18T10:00:00Z"));
  AwakeState large = small;
  large.lastEnded = std::string(64 * 1024, 'x');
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
    if (!state || (*state != small && *state != large)) ++failures;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(failures, 0);
}

TEST(VelkInfoTest, NotificationNameIsTheIdentifierWithCommandSuffix) {
  EXPECT_EQ(std::string(VelkInfo::commandNotification), std::string(VelkInfo::appID) + ".command");
}

}  // namespace
}  // namespace solvane
