// The real app on a real X desktop, as a user meets it: a virtual X server, the openbox window
// manager, xfce4-panel with its status tray (a StatusNotifierItem host that also takes XEmbed icons),
// a private session bus and a private system bus with python3-dbusmock's logind, and the app and tool
// of this build in a temporary home. It clicks the tray icon and looks at what appears, samples the
// icon's pixels on a dark and a light panel, keeps the menu open across engine ticks, asks the window
// manager to close the one-minute warning and quits from the open menu. Pictures of what it saw go to
// <build>/desktop-screenshots for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/mailbox.h"
#include "interface/testing/icon_contrast.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kPanelHeight = 30;
const QColor kDarkPanel(0x32, 0x32, 0x32);
const QColor kLightPanel(0xF0, 0xF0, 0xF0);

// The panel: one bar along the top with the status tray alone on it.
void writePanelConfiguration(const fs::path& configHome) {
  const fs::path folder = configHome / "xfce4" / "xfconf" / "xfce-perchannel-xml";
  fs::create_directories(folder);
  std::ofstream(folder / "xfce4-panel.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
         "  <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
         "  <property name=\"panels\" type=\"array\">\n"
         "    <value type=\"int\" value=\"1\"/>\n"
         "    <property name=\"panel-1\" type=\"empty\">\n"
         "      <property name=\"position\" type=\"string\" value=\"p=6;x=0;y=0\"/>\n"
         "      <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
         "      <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
         "      <property name=\"size\" type=\"uint\" value=\""
      << kPanelHeight
      << "\"/>\n"
         "      <property name=\"icon-size\" type=\"uint\" value=\"22\"/>\n"
         "      <property name=\"background-style\" type=\"uint\" value=\"1\"/>\n"
         "      <property name=\"background-rgba\" type=\"array\">\n"
         "        <value type=\"double\" value=\"0.196\"/><value type=\"double\" value=\"0.196\"/>\n"
         "        <value type=\"double\" value=\"0.196\"/><value type=\"double\" value=\"1\"/>\n"
         "      </property>\n"
         "      <property name=\"plugin-ids\" type=\"array\"><value type=\"int\" value=\"1\"/></property>\n"
         "    </property>\n"
         "  </property>\n"
         "  <property name=\"plugins\" type=\"empty\">\n"
         "    <property name=\"plugin-1\" type=\"string\" value=\"systray\"/>\n"
         "  </property>\n"
         "</channel>\n";
}

struct CommandRun {
  int status = -1;
  std::string out;
};

// One visible window of the app, as the X server sees it.
struct AppWindow {
  std::string id;
  QRect geometry;
  bool popup;  // override-redirect: a menu, which the window manager leaves alone
};

class Desktop {
 public:
  Desktop()
      : home_(root_.path().string()),
        // -displayfd picks a free display number, so desktops of tests running at once never meet.
        xserver_({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                  "-noreset"},
                 {}, true),
        display_(":" + xserver_.firstLine()) {
    writePanelConfiguration(home_ + "/config");
    fs::create_directories(home_ + "/runtime");
    fs::permissions(home_ + "/runtime", fs::perms::owner_all);
    // The app has been welcomed before: the welcome panel would cover the middle of the screen.
    fs::create_directories(home_ + "/config/com.fennick.solvane");
    std::ofstream(home_ + "/config/com.fennick.solvane/Solvane.conf") << "[General]\nwelcomed=true\n";

    const std::vector<std::pair<std::string, std::string>> variables{
        {"DISPLAY", display_},
        {"HOME", home_},
        {"XDG_CONFIG_HOME", home_ + "/config"},
        {"XDG_DATA_HOME", home_ + "/data"},
        {"XDG_STATE_HOME", home_ + "/state"},
        {"XDG_CACHE_HOME", home_ + "/cache"},
        {"XDG_RUNTIME_DIR", home_ + "/runtime"},
        {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
        {"DBUS_SESSION_BUS_ADDRESS", sessionBus_.address()},
        {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()},
        {"ORVENT_HOME", home_ + "/mailbox"},
        {"ORVENT_DRY_RUN", "1"},
        {"LANGUAGE", "en"},
        {"LANG", "C.UTF-8"},
        {"NO_AT_BRIDGE", "1"},
        {"QT_QPA_PLATFORM", "xcb"},
        // Qt's D-Bus tray keeps a few objects to the end of the process; they are Qt's, not ours.
        {"ASAN_OPTIONS", "detect_leaks=0"},
    };
    for (const auto& [name, value] : variables) {
      entries_.push_back(name + "=" + value);
      environment_.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PATH", "UBSAN_OPTIONS"}) {
      if (own.contains(name)) environment_.insert(name, own.value(name));
    }
  }

  // Brings up the window manager and the panel and waits until the tray host is on the bus.
  void start() {
    logind_ = std::make_unique<test_support::DBusMock>(systemBus_, "logind", "org.freedesktop.login1");
    // A laptop with its lid closed, as logind reports one: the General tab then offers the lid setting.
    login1()
        ->callMethod("AddProperty")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments("org.freedesktop.login1.Manager", "LidClosed", sdbus::Variant(true));
    windowManager_ =
        std::make_unique<test_support::ChildProcess>(std::vector<std::string>{"/usr/bin/openbox"}, entries_);
    ASSERT_TRUE(test_support::waitUntil([&] { return run({"/usr/bin/wmctrl", "-m"}).status == 0; }))
        << "the window manager did not come up";
    settingsDaemon_ = std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"}, entries_);
    ASSERT_TRUE(test_support::waitUntil([&] { return sessionBus_.hasOwner("org.xfce.Xfconf"); }));
    // The panel draws the menus of its tray items in its own GTK look, here a dark one, which the
    // app cannot see: the exported menu's symbols must read on it all the same.
    std::vector<std::string> panelEntries = entries_;
    panelEntries.emplace_back("GTK_THEME=Adwaita:dark");
    panel_ = std::make_unique<test_support::ChildProcess>(std::vector<std::string>{"/usr/bin/xfce4-panel"},
                                                          panelEntries);
    ASSERT_TRUE(test_support::waitUntil([&] {
      return sessionBus_.hasOwner("org.kde.StatusNotifierWatcher");
    })) << "the panel's status tray did not come up";

    static int argc = 5;
    static std::string displayArgument;
    displayArgument = display_;
    static char* argv[] = {
        const_cast<char*>("app_desktop_tests"), const_cast<char*>("-platform"), const_cast<char*>("xcb"),
        const_cast<char*>("-display"),          displayArgument.data(),         nullptr};
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(sessionBus_.address()));
    eyes_ = std::make_unique<QGuiApplication>(argc, argv);
    ASSERT_TRUE(test_support::waitUntil([&] { return panelColour() == kDarkPanel; }))
        << "the panel is not shown";
  }

  ~Desktop() {
    if (app_ && app_->state() != QProcess::NotRunning) {
      app_->terminate();
      if (!app_->waitForFinished(10000)) app_->kill();
      app_->waitForFinished(5000);
    }
    // The test's own connection to the X server goes before the server does.
    eyes_.reset();
  }

  CommandRun run(const std::vector<std::string>& argv) {
    QProcess process;
    process.setProcessEnvironment(environment_);
    QStringList arguments;
    for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    process.start(QString::fromStdString(argv[0]), arguments);
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished(5000);
      return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
  }
  CommandRun tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), SOLVANE_TOOL_PROGRAM);
    return run(arguments);
  }

  void startApp() {
    app_ = std::make_unique<QProcess>();
    app_->setProcessEnvironment(environment_);
    app_->setProcessChannelMode(QProcess::ForwardedChannels);
    app_->start(QStringLiteral(SOLVANE_APP_PROGRAM), {});
    ASSERT_TRUE(app_->waitForStarted(10000));
  }
  QProcess& app() { return *app_; }
  std::unique_ptr<sdbus::IProxy> login1() {
    if (!systemConnection_)
      systemConnection_ = sdbus::createSessionBusConnectionWithAddress(systemBus_.address());
    return platform::busProxy(*systemConnection_, "org.freedesktop.login1", "/org/freedesktop/login1");
  }

  // An application the desktop knows, started now: a desktop entry and a program of its own name
  // (a copy of sleep), so that no other process on the machine passes for it.
  void startKnownApp(const std::string& name) {
    const std::string program = home_ + "/bin/probe-viewer";
    fs::create_directories(home_ + "/bin");
    fs::copy_file("/usr/bin/sleep", program);
    fs::create_directories(home_ + "/data/applications");
    std::ofstream(home_ + "/data/applications/org.example.Probe.desktop")
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program << " 600\n";
    knownApp_ =
        std::make_unique<test_support::ChildProcess>(std::vector<std::string>{program, "600"}, entries_);
  }
  Mailbox mailbox() const { return Mailbox{home_ + "/mailbox"}; }
  std::string settingsFile() const {
    std::ifstream file(home_ + "/config/com.fennick.solvane/Solvane.conf");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // The kinds and holders of logind's locks, e.g. "handle-lid-switch Solvane".
  std::vector<std::string> logindLocks() {
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> listed;
    login1()
        ->callMethod("ListInhibitors")
        .onInterface("org.freedesktop.login1.Manager")
        .storeResultsTo(listed);
    std::vector<std::string> locks;
    for (const auto& entry : listed) locks.push_back(entry.get<0>() + " " + entry.get<1>());
    return locks;
  }

  QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
  QColor panelColour() { return screen().pixelColor(1000, kPanelHeight / 2); }

  void setPanelColour(const QColor& colour) {
    std::vector<std::string> command{"/usr/bin/xfconf-query", "-c", "xfce4-panel", "-p",
                                     "/panels/panel-1/background-rgba"};
    for (double component : {double(colour.redF()), double(colour.greenF()), double(colour.blueF()), 1.0}) {
      command.insert(command.end(), {"-t", "double", "-s", std::to_string(component)});
    }
    ASSERT_EQ(run(command).status, 0);
    ASSERT_TRUE(test_support::waitUntil([&] { return panelColour() == colour; }))
        << colour.name().toStdString();
  }

  // The box of the panel's pixels that are not its background: the tray's icons.
  std::optional<QRect> trayIcons() {
    const QImage shot = screen();
    const QColor background = shot.pixelColor(1000, kPanelHeight / 2);
    QRect box;
    for (int y = 0; y < kPanelHeight; ++y) {
      for (int x = 0; x < 400; ++x) {
        if (shot.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
      }
    }
    if (box.isNull()) return std::nullopt;
    return box;
  }
  // The icon's square in the panel, once it has been drawn and stays the same for a moment.
  QImage settledIcon(QRect* where) {
    QImage last;
    QRect box;
    test_support::waitUntil([&] {
      std::optional<QRect> found = trayIcons();
      if (!found) return false;
      const int side = std::max(found->width(), found->height());
      box = QRect(0, 0, side, side);
      box.moveCenter(found->center());
      QImage now = screen().copy(box);
      const bool same = now == last;
      last = now;
      return same;
    });
    if (where) *where = box;
    return last;
  }

  // The box of what covers the bare screen under the tray: a menu dropped down from it.
  std::optional<QRect> boxBelowThePanel() {
    const QImage shot = screen();
    const QColor bare = shot.pixelColor(shot.width() - 1, shot.height() - 1);
    QRect box;
    for (int y = kPanelHeight + 1; y < 500; ++y) {
      for (int x = 0; x < 500; ++x) {
        if (shot.pixelColor(x, y) != bare) box |= QRect(x, y, 1, 1);
      }
    }
    if (box.isNull()) return std::nullopt;
    return box;
  }

  // Whether a window covers part of the bare screen under the tray, where menus drop down.
  bool somethingBelowThePanel() {
    const QImage shot = screen();
    const QColor bare = shot.pixelColor(shot.width() - 1, shot.height() - 1);
    int covered = 0;
    for (int y = kPanelHeight + 2; y < 300; y += 2) {
      for (int x = 0; x < 300; x += 2) covered += shot.pixelColor(x, y) != bare;
    }
    return covered > 500;
  }

  std::vector<AppWindow> appWindows() {
    std::vector<AppWindow> windows;
    const CommandRun found =
        run({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(app_->processId())});
    std::istringstream ids(found.out);
    for (std::string id; std::getline(ids, id);) {
      if (id.empty()) continue;
      const CommandRun shape = run({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
      int x = 0, y = 0, width = 0, height = 0;
      std::istringstream lines(shape.out);
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("X=")) x = std::stoi(line.substr(2));
        if (line.starts_with("Y=")) y = std::stoi(line.substr(2));
        if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
      }
      const CommandRun info = run({"/usr/bin/xwininfo", "-id", id});
      windows.push_back({id, QRect(x, y, width, height),
                         info.out.find("Override Redirect State: yes") != std::string::npos});
    }
    return windows;
  }
  std::optional<AppWindow> windowWhere(const std::function<bool(const AppWindow&)>& wanted) {
    for (const AppWindow& window : appWindows()) {
      if (wanted(window)) return window;
    }
    return std::nullopt;
  }

 private:
  test_support::ScratchFolder root_;
  std::string home_;
  test_support::ChildProcess xserver_;
  std::string display_;
  test_support::PrivateBus sessionBus_;
  test_support::PrivateBus systemBus_;
  std::vector<std::string> entries_;
  QProcessEnvironment environment_;
  std::unique_ptr<test_support::DBusMock> logind_;
  std::unique_ptr<sdbus::IConnection> systemConnection_;
  std::unique_ptr<test_support::ChildProcess> windowManager_;
  std::unique_ptr<test_support::ChildProcess> settingsDaemon_;
  std::unique_ptr<test_support::ChildProcess> panel_;
  std::unique_ptr<QProcess> app_;
  std::unique_ptr<test_support::ChildProcess> knownApp_;
  std::unique_ptr<QGuiApplication> eyes_;
};

double rgbLuminance(const QColor& colour) { return test_support::rgbOf(colour).luminance(); }

bool isMenu(const AppWindow& window) { return window.popup && window.geometry.height() > 100; }
bool isWarning(const AppWindow& window) { return window.geometry.size() == QSize(400, 150); }

void save(const QImage& image, const std::string& name, int enlarge = 1) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "desktop-screenshots";
  fs::create_directories(folder);
  const QImage out =
      enlarge == 1 ? image
                   : image.scaled(image.size() * enlarge, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_TRUE(out.save(QString::fromStdString((folder / name).string()))) << name;
}

TEST(AppDesktopTest, TrayMenuContrastWarningAndQuitOnARealDesktop) {
  for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xfce4-panel", "/usr/bin/xdotool",
                              "/usr/bin/wmctrl", "/usr/bin/xwininfo"}) {
    if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps)";
  }
  Desktop desktop;
  desktop.start();
  if (HasFatalFailure()) return;
  desktop.startApp();
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.trayIcons().has_value(); }, seconds(30)))
      << "the app's icon never appeared in the tray";

  // Each status icon the tray shows, on a dark and on a light panel; each differs from the one before.
  struct Step {
    const char* symbol;
    std::vector<std::string> command;
  };
  const Step steps[] = {
      {.symbol = "idle", .command = {}},
      {.symbol = "awake", .command = {"keep_awake", "--duration", "2h"}},
      {.symbol = "awake-display", .command = {"keep_awake", "--keep_display_on", "true"}},
      {.symbol = "idle-again", .command = {"stop_keep_awake"}},
  };
  QImage previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.symbol);
    if (std::string(step.symbol) == "idle-again") {
      ASSERT_EQ(desktop.tool({"schedule_power", "--action", "shutdown", "--at", "2h"}).status, 0);
    }
    if (!step.command.empty()) {
      ASSERT_EQ(desktop.tool(step.command).status, 0);
    }
    for (const QColor& panel : {kDarkPanel, kLightPanel}) {
      SCOPED_TRACE(panel.name().toStdString());
      desktop.setPanelColour(panel);
      QRect box;
      QImage icon;
      // The icon changes on the app's next turn; wait for the new one.
      ASSERT_TRUE(test_support::waitUntil([&] {
        icon = desktop.settledIcon(&box);
        return panel != kDarkPanel || previous.isNull() || icon != previous;
      }));
      if (panel == kDarkPanel) previous = icon;
      const double share = test_support::contrastingShare(icon, panel);
      EXPECT_GE(share, test_support::kReadableShare)
          << "on the " << (panel == kDarkPanel ? "dark" : "light") << " panel";
      const std::string name =
          std::string("tray-") + step.symbol + (panel == kDarkPanel ? "-dark" : "-light") + "-panel.png";
      save(desktop.screen().copy(QRect(0, 0, 120, kPanelHeight)), name, 4);
    }
  }
  desktop.setPanelColour(kDarkPanel);
  ASSERT_EQ(desktop.tool({"cancel_schedule"}).status, 0);

  // A left click opens the app's menu, a right click the tray host's copy of it; Escape closes them.
  QRect icon;
  desktop.settledIcon(&icon);
  auto click = [&](const char* button) {
    return desktop
        .run({"/usr/bin/xdotool", "mousemove", std::to_string(icon.center().x()),
              std::to_string(icon.center().y()), "click", button})
        .status;
  };
  ASSERT_EQ(click("1"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.windowWhere(isMenu).has_value(); }, seconds(10)))
      << "a left click opened no menu";
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "Escape"}).status, 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return !desktop.windowWhere(isMenu).has_value(); }, seconds(10)));
  ASSERT_EQ(click("3"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.somethingBelowThePanel(); }, seconds(10)))
      << "a right click opened no menu";
  save(desktop.screen().copy(QRect(0, 0, 400, 320)), "context-menu-of-the-tray-host.png");
  {
    // The host's dark menu: its symbols stand out from its background by at least 3:1. They sit in a
    // column between the check boxes and the titles.
    std::optional<QRect> menu;
    QImage shot;
    ASSERT_TRUE(test_support::waitUntil([&] {
      std::optional<QRect> before = menu;
      menu = desktop.boxBelowThePanel();
      shot = desktop.screen();
      return menu && menu == before;
    }));
    const QColor background = shot.pixelColor(menu->right() - 4, menu->center().y());
    EXPECT_LT(rgbLuminance(background), 0.1)
        << "the host's menu is not dark: " << background.name().toStdString();
    const QRect symbols(menu->left() + 24, menu->top() + 4, 24, menu->height() - 8);
    save(shot.copy(symbols), "context-menu-symbols.png", 4);
    EXPECT_GE(test_support::contrastingShare(shot, background, symbols, 3.0), test_support::kReadableShare);
  }
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "Escape"}).status, 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return !desktop.somethingBelowThePanel(); }, seconds(10)));

  // An open menu stays open while the engine ticks and the countdown row changes in it; the
  // one-minute warning that comes up meanwhile does not close it either.
  ASSERT_EQ(desktop.tool({"schedule_power", "--action", "sleep", "--at", "in 1m"}).status, 0);
  ASSERT_EQ(click("1"), 0);
  // Away from the icon, so the host's tooltip does not come up over the menu.
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "mousemove", "1000", "700"}).status, 0);
  std::optional<AppWindow> menu;
  ASSERT_TRUE(
      test_support::waitUntil([&] { return (menu = desktop.windowWhere(isMenu)).has_value(); }, seconds(10)));
  const QImage menuBefore = desktop.screen().copy(menu->geometry);
  save(menuBefore, "menu-open.png");
  const auto twoTicks = std::chrono::steady_clock::now() + seconds(11);
  while (std::chrono::steady_clock::now() < twoTicks) {
    std::optional<AppWindow> now = desktop.windowWhere(isMenu);
    ASSERT_TRUE(now.has_value()) << "the menu closed while the engine ticked";
    EXPECT_EQ(now->id, menu->id) << "the menu was replaced";
    std::this_thread::sleep_for(milliseconds(250));
  }
  const QImage menuAfter = desktop.screen().copy(menu->geometry);
  save(menuAfter, "menu-after-two-ticks.png");
  EXPECT_NE(menuBefore, menuAfter) << "the countdown row was not updated in the open menu";
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "Escape"}).status, 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return !desktop.windowWhere(isMenu).has_value(); }, seconds(10)));

  // The window manager's close request on the warning counts as Cancel.
  std::optional<AppWindow> warning;
  ASSERT_TRUE(test_support::waitUntil([&] { return (warning = desktop.windowWhere(isWarning)).has_value(); },
                                      seconds(15)))
      << "no warning panel";
  save(desktop.screen().copy(warning->geometry.adjusted(-8, -8, 8, 8)), "warning.png");
  save(desktop.screen(), "desktop-with-warning.png");
  std::optional<AwakeState> armed = desktop.mailbox().loadState();
  EXPECT_TRUE(armed && armed->schedule);
  ASSERT_EQ(desktop.run({"/usr/bin/wmctrl", "-i", "-c", warning->id}).status, 0);
  EXPECT_TRUE(test_support::waitUntil([&] {
    std::optional<AwakeState> state = desktop.mailbox().loadState();
    return state && !state->schedule;
  })) << "closing the warning left the sleep armed";
  EXPECT_TRUE(test_support::waitUntil([&] { return !desktop.windowWhere(isWarning).has_value(); }));

  // An app started after Solvane is listed when the left-click menu's "While an App Is Open" opens.
  desktop.startKnownApp("Probe Viewer");
  ASSERT_EQ(click("1"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.windowWhere(isMenu).has_value(); }, seconds(10)));
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "mousemove", "1000", "700"}).status, 0);
  // The status row, then Keep Awake; into it, up to its last entry, and into that.
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "--delay", "200", "Down", "Down", "Right", "Up", "Right"})
                .status,
            0);
  // The submenu furthest right; entering it selects its first entry, which only an app can be (the
  // line saying there is none is disabled).
  EXPECT_TRUE(test_support::waitUntil(
      [&] {
        std::optional<AppWindow> apps;
        for (const AppWindow& window : desktop.appWindows()) {
          if (window.popup && (!apps || window.geometry.x() > apps->geometry.x())) apps = window;
        }
        if (!apps || apps->geometry.x() < 300) return false;
        const QImage shot = desktop.screen().copy(apps->geometry);
        int selected = 0;
        for (int y = 0; y < shot.height(); ++y) {
          for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            selected += c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
          }
        }
        return selected > 100;
      },
      seconds(10)))
      << "the app started after Solvane is not offered";
  save(desktop.screen().copy(QRect(0, 0, 1024, 500)), "menu-while-an-app-is-open.png");
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "--delay", "100", "Escape", "Escape", "Escape"}).status,
            0);
  ASSERT_TRUE(test_support::waitUntil([&] { return !desktop.windowWhere(isMenu).has_value(); }, seconds(10)));

  // The Schedule window opened from the menu by keyboard takes what is typed at once, no click first.
  ASSERT_EQ(click("1"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.windowWhere(isMenu).has_value(); }, seconds(10)));
  // The status row, Keep Awake, When Done, Keep Display On, then Schedule Sleep or Shut Down….
  ASSERT_EQ(desktop
                .run({"/usr/bin/xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Down", "Down",
                      "Return"})
                .status,
            0);
  ASSERT_TRUE(test_support::waitUntil(
      [&] {
        return desktop.run({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Schedule — Solvane$"})
                   .status == 0;
      },
      seconds(10)))
      << "no Schedule window";
  std::this_thread::sleep_for(milliseconds(500));
  save(desktop.screen(), "schedule-window.png");
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "type", "--delay", "80", "45m"}).status, 0);
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "Return"}).status, 0);
  EXPECT_TRUE(test_support::waitUntil([&] {
    std::optional<AwakeState> state = desktop.mailbox().loadState();
    return state && state->schedule && state->schedule->action == PowerAction::sleep;
  })) << "typing 45m and Return scheduled nothing";
  ASSERT_EQ(desktop.tool({"cancel_schedule"}).status, 0);

  // The lid setting, turned on in Settings by keyboard, holds logind's lid switch while a session runs.
  ASSERT_EQ(click("1"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.windowWhere(isMenu).has_value(); }, seconds(10)));
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "ctrl+comma"}).status, 0);
  ASSERT_TRUE(test_support::waitUntil(
      [&] {
        return desktop.run({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Solvane Settings$"})
                   .status == 0;
      },
      seconds(10)))
      << "Ctrl+, in the open menu opened no settings window";
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(desktop.settingsFile().find("keepAwakeWithLidClosed"), std::string::npos) << "off by default";
  // From the tab bar: the display switch, the two pickers and the login switch, then the lid switch.
  ASSERT_EQ(
      desktop.run({"/usr/bin/xdotool", "key", "--delay", "150", "Tab", "Tab", "Tab", "Tab", "Tab", "space"})
          .status,
      0);
  EXPECT_TRUE(test_support::waitUntil([&] {
    return desktop.settingsFile().find("keepAwakeWithLidClosed=true") != std::string::npos;
  })) << "Tab and Space did not turn the lid setting on";
  std::this_thread::sleep_for(milliseconds(300));
  save(desktop.screen(), "settings-lid-closed.png");
  ASSERT_EQ(desktop.tool({"keep_awake", "--duration", "10m"}).status, 0);
  EXPECT_TRUE(test_support::waitUntil([&] {
    const std::vector<std::string> locks = desktop.logindLocks();
    return std::find(locks.begin(), locks.end(), "handle-lid-switch Solvane") != locks.end();
  })) << "a session with the lid setting on holds no lid switch";
  ASSERT_EQ(desktop.tool({"stop_keep_awake"}).status, 0);
  EXPECT_TRUE(test_support::waitUntil([&] { return desktop.logindLocks().empty(); }))
      << "the lid switch outlived the session";
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "Escape"}).status, 0);

  // Ctrl+Q while the menu is open quits, and the app ends cleanly.
  ASSERT_EQ(click("1"), 0);
  ASSERT_TRUE(test_support::waitUntil([&] { return desktop.windowWhere(isMenu).has_value(); }, seconds(10)));
  ASSERT_EQ(desktop.run({"/usr/bin/xdotool", "key", "ctrl+q"}).status, 0);
  ASSERT_TRUE(desktop.app().waitForFinished(20000)) << "Ctrl+Q in the open menu did not quit";
  EXPECT_EQ(desktop.app().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(desktop.app().exitCode(), 0);
}

}  // namespace
}  // namespace solvane
