#include "platform/file_manager.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/stand_in_program.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using test_support::DBusMock;
using test_support::PrivateBus;
using test_support::ScratchFolder;
using test_support::waitUntil;

constexpr const char* kFileManagerTemplate = R"(
BUS_NAME = 'org.freedesktop.FileManager1'
MAIN_OBJ = '/org/freedesktop/FileManager1'
MAIN_IFACE = 'org.freedesktop.FileManager1'
SYSTEM_BUS = False

def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'ShowItems', 'ass', '', '')
)";

using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;

class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
      GTEST_SKIP() << "no dbus-daemon";
    std::ofstream(folder_.path() / "file_manager.py") << kFileManagerTemplate;
  }

  ScratchFolder folder_;
  test_support::StandInProgram opener_{0, "xdg-open"};
};

TEST_F(FileManagerTest, TheFileManagerShowsTheFileSelected) {
  PrivateBus bus;
  DBusMock mock(bus, (folder_.path() / "file_manager.py").string(), "org.freedesktop.FileManager1");
  const std::string log = "/home/an/.local/state/com.fennick.solvane/app log #1.txt";
  EXPECT_EQ(revealInFileManager(log, {.busAddress = bus.address(), .folderOpener = opener_.path().string()}),
            RevealResult::shownInFileManager);

  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy = busProxy(*connection, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].get<1>(), "ShowItems");
  const std::vector<sdbus::Variant>& args = calls[0].get<2>();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(
      args[0].get<std::vector<std::string>>(),
      std::vector<std::string>{"file:///home/an/.local/state/com.fennick.solvane/app%20log%20%231.txt"});
  EXPECT_EQ(args[1].get<std::string>(), "");
  EXPECT_EQ(opener_.calls(), "") << "the folder is not opened as well";
}

TEST_F(FileManagerTest, WithoutAFileManagerTheFolderIsOpened) {
  PrivateBus bus;
  const fs::path log = folder_.path() / "logs" / "app.log";
  EXPECT_EQ(revealInFileManager(log.string(),
                                {.busAddress = bus.address(), .folderOpener = opener_.path().string()}),
            RevealResult::openedFolder);
  ASSERT_TRUE(waitUntil([&] { return !opener_.calls().empty(); }));
  EXPECT_EQ(opener_.calls(), (folder_.path() / "logs").string() + "\n");

  // No bus at all, through the environment as the app finds its bus, and no opener either.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder_.path() / "nobus").string());
  EXPECT_EQ(revealInFileManager(log.string(), {.busAddress = std::nullopt,
                                               .folderOpener = (folder_.path() / "missing").string()}),
            RevealResult::failed);
}

TEST(FileURITest, EncodesAllButUnreservedCharacters) {
  struct Case {
    std::string path;
    std::string uri;
  };
  const std::vector<Case> cases{
      {.path = "/var/log/app.log", .uri = "file:///var/log/app.log"},
      {.path = "/home/an/My Logs/a~b_c-d.log", .uri = "file:///home/an/My%20Logs/a~b_c-d.log"},
      {.path = "/home/an/nhật ký/100%.log", .uri = "file:///home/an/nh%E1%BA%ADt%20k%C3%BD/100%25.log"},
      {.path = "/tmp/a?b#c&d", .uri = "file:///tmp/a%3Fb%23c%26d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileURI(c.path), c.uri);
  }
}

}  // namespace
}  // namespace solvane::platform
