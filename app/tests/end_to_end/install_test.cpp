// `cmake --install` of this build into a staging folder: the desktop entry validates and lists the
// four desktop actions, the D-Bus service file starts the installed app, and on a private session bus
// that app, started by the bus for a script's ActivateAction, answers it with a notification; a second
// copy started by a launcher's action hands the action over and quits.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/intents/orvent_shortcuts.h"
#include "app/tests/end_to_end/end_to_end_support.h"
#include "engine/velk_info.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using Groups = std::map<std::string, std::map<std::string, std::string>>;
using Dictionary = std::map<std::string, sdbus::Variant>;

// The groups of a desktop entry or service file, each a map of its keys.
Groups readGroups(const fs::path& file) {
  Groups groups;
  std::ifstream in(file);
  std::string line;
  std::string group;
  while (std::getline(in, line)) {
    if (line.starts_with("[") && line.ends_with("]")) {
      group = line.substr(1, line.size() - 2);
      groups[group];
    } else if (size_t equals = line.find('='); equals != std::string::npos && !group.empty()) {
      groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return groups;
}

// This build, installed into a fresh staging folder.
class Staged {
 public:
  explicit Staged(std::string folder = "staging") : folderName_(std::move(folder)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DESTDIR");
    status_ = test_support::run(
                  CMAKE_PROGRAM,
                  {"--install", SOLVANE_BINARY_DIR, "--prefix", QString::fromStdString(root().string())},
                  environment)
                  .status;
  }
  int status() const { return status_; }
  fs::path root() const { return folder_.path() / folderName_; }
  fs::path app() const { return root() / "lib/solvane/Solvane"; }
  fs::path tool() const { return root() / "lib/solvane/solvane"; }
  fs::path entry() const { return root() / "share/applications/com.fennick.solvane.desktop"; }
  fs::path services() const { return root() / "share/dbus-1/services"; }

 private:
  std::string folderName_;
  test_support::ScratchFolder folder_;
  int status_ = -1;
};

void expectValidEntry(const fs::path& entry) {
  test_support::ProgramRun validation =
      test_support::run("/usr/bin/desktop-file-validate", {QString::fromStdString(entry.string())},
                        QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(validation.status, 0);
  EXPECT_EQ(validation.out, "") << "no errors and no warnings";
}

TEST(InstallTest, TheDesktopEntryValidatesAndListsTheFourActions) {
  Staged staged;
  ASSERT_EQ(staged.status(), 0);

  expectValidEntry(staged.entry());

  Groups entry = readGroups(staged.entry());
  EXPECT_EQ(entry["Desktop Entry"]["DBusActivatable"], "true");
  EXPECT_EQ(entry["Desktop Entry"]["Exec"], staged.app().string());
  EXPECT_EQ(entry["Desktop Entry"]["Actions"], "keep-awake;stop-keep-awake;schedule-power;awake-status;");
  for (const AppShortcut& shortcut : OrventShortcuts::appShortcuts()) {
    const std::string action(shortcut.desktopAction);
    SCOPED_TRACE(action);
    std::map<std::string, std::string>& group = entry["Desktop Action " + action];
    EXPECT_EQ(group["Name"], shortcut.shortTitle);
    EXPECT_EQ(group["Exec"], staged.app().string() + " --action=" + action);
  }

  // The bus finds the service by its name, which the entry's file name repeats.
  Groups service = readGroups(staged.services() / "com.fennick.solvane.service");
  EXPECT_EQ(service["D-BUS Service"]["Name"], VelkInfo::appID);
  EXPECT_EQ(service["D-BUS Service"]["Exec"], staged.app().string());
  EXPECT_EQ(access(staged.app().c_str(), X_OK), 0) << "the service's program is the installed app";
}

// Laid out as Linux programs are: both programs and the info dictionary in the private folder, the tool
// on the search path through a relative link, and no folder of a Mac bundle's.
TEST(InstallTest, TheProgramsLieInTheirPrivateFolderAndTheToolIsLinkedIntoBin) {
  Staged staged;
  ASSERT_EQ(staged.status(), 0);
  EXPECT_EQ(fs::read_symlink(staged.root() / "bin/solvane"), fs::path("../lib/solvane/solvane"));
  EXPECT_TRUE(fs::equivalent(staged.root() / "bin/solvane", staged.tool()));
  EXPECT_TRUE(fs::is_regular_file(staged.root() / "lib/solvane/Info.json"));
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staged.root())) {
    const std::string path = entry.path().string();
    EXPECT_EQ(path.find("Contents"), std::string::npos) << path;
    EXPECT_NE(entry.path().extension(), ".app") << path;
  }
  // The tool runs through its link.
  test_support::ProgramRun version =
      test_support::run(QString::fromStdString((staged.root() / "bin/solvane").string()), {"--version"},
                        QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(VelkInfo::version) + "\n");
}

// The desktop entry's value is read as a string before it is split into words, and "%" starts a field
// code there; the bus splits the service file's value directly.
TEST(InstallTest, AnInstallFolderWithReservedCharactersIsQuotedForEachReader) {
  Staged staged("Apps $HOME 100%");
  ASSERT_EQ(staged.status(), 0);
  const std::string scratch = staged.root().parent_path().string();
  const std::string program = "/Apps \\$HOME 100%/lib/solvane/Solvane";

  expectValidEntry(staged.entry());

  Groups entry = readGroups(staged.entry());
  const std::string forEntry = "\"" + scratch + "/Apps \\\\$HOME 100%%/lib/solvane/Solvane\"";
  EXPECT_EQ(entry["Desktop Entry"]["Exec"], forEntry);
  EXPECT_EQ(entry["Desktop Action keep-awake"]["Exec"], forEntry + " --action=keep-awake");
  Groups service = readGroups(staged.services() / "com.fennick.solvane.service");
  EXPECT_EQ(service["D-BUS Service"]["Exec"], "\"" + scratch + program + "\"");
}

// The desktop actions' notices, without the session notices of an app that has no tray (titled with
// the app's name).
std::vector<test_support::RecordedNotice> actionNotices(const std::string& address) {
  std::vector<test_support::RecordedNotice> notices = test_support::recordedNotices(address);
  std::erase_if(notices,
                [](const test_support::RecordedNotice& notice) { return notice.title == "Solvane"; });
  return notices;
}

TEST(InstallTest, TheBusStartsTheInstalledAppForAnActionAndASecondCopyHandsItsActionOver) {
  Staged staged;
  ASSERT_EQ(staged.status(), 0);
  test_support::ScratchFolder home;
  // The bus starts the app with its own environment: the scratch home goes there.
  std::vector<std::string> environment;
  for (const auto& [name, value] : test_support::appEnvironment(home.path().string(), "")) {
    if (name != "DBUS_SESSION_BUS_ADDRESS") environment.push_back(name + "=" + value);
  }
  test_support::PrivateBus bus(staged.services(), environment);
  test_support::DBusMock notifications(bus, "notification_daemon", "org.freedesktop.Notifications");
  const std::string name(VelkInfo::appID);
  ASSERT_FALSE(bus.hasOwner(name));

  // As a script calls it; the bus starts the app, which takes the call once it owns the name.
  test_support::AppGuard guard;
  {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
    auto proxy = platform::busProxy(*connection, name, std::string(VelkInfo::busObjectPath));
    Dictionary parameter{{"minutes", sdbus::Variant(int32_t{30})},
                         {"then", sdbus::Variant(std::string("shutdown"))}};
    proxy->callMethod("ActivateAction")
        .onInterface("org.freedesktop.Application")
        .withArguments(std::string("keep-awake"), std::vector<sdbus::Variant>{sdbus::Variant(parameter)},
                       Dictionary{});
  }
  const std::optional<uint32_t> first = bus.ownerProcess(name);
  ASSERT_TRUE(first);
  guard.set(static_cast<pid_t>(*first));
  ASSERT_TRUE(test_support::waitUntil([&] { return actionNotices(bus.address()).size() == 1; }));
  test_support::RecordedNotice kept = actionNotices(bus.address())[0];
  EXPECT_EQ(kept.title, "Keep Computer Awake");
  EXPECT_NE(kept.body.find(" awake until "), std::string::npos) << kept.body;
  EXPECT_NE(kept.body.find("shutdown"), std::string::npos) << kept.body;

  // A launcher without D-Bus activation starts the app with the action; that copy hands it over.
  const QProcessEnvironment launched = test_support::processEnvironment(home.path().string(), bus.address());
  test_support::ProgramRun second =
      test_support::run(QString::fromStdString(staged.app().string()), {"--action=awake-status"}, launched);
  EXPECT_EQ(second.status, 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return actionNotices(bus.address()).size() == 2; }));
  test_support::RecordedNotice status = actionNotices(bus.address())[1];
  EXPECT_EQ(status.title, "What's Keeping My Computer Awake");
  EXPECT_NE(status.body.find(" awake until "), std::string::npos) << status.body;
  EXPECT_EQ(bus.ownerProcess(name), first);
  // No tray on this bus, yet the session the action started is told once: in the action's own notice,
  // not again in the notice that stands in for the tray icon.
  const std::vector<test_support::RecordedNotice> all = test_support::recordedNotices(bus.address());
  EXPECT_TRUE(std::none_of(all.begin(), all.end(),
                           [](const test_support::RecordedNotice& notice) {
                             return notice.title == "Solvane" &&
                                    notice.body.starts_with("Keeping the computer awake until ");
                           }))
      << all.size() << " notices";
}

}  // namespace
}  // namespace solvane
