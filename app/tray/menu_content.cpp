#include "app/tray/menu_content.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QSignalBlocker>
#include <map>
#include <vector>

#include "app/awake_model.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

constexpr const char* kDrawnByHost = "solvaneDrawnByHost";  // the scheme's darkness, when set

// The menu or the menu it belongs to as a submenu, whichever is marked as drawn by the host.
std::optional<bool> hostScheme(const QMenu& menu) {
  for (const QObject* at = &menu; at != nullptr; at = at->parent()) {
    const QVariant mark = at->property(kDrawnByHost);
    if (mark.isValid()) return mark.toBool();
    if (qobject_cast<const QMenu*>(at->parent()) == nullptr) break;
  }
  return std::nullopt;
}

// Symbols are drawn for the menu's own palette: a desktop may give menus a darker look than the rest.
// A host draws its copy on a palette of its own, so there they carry the tray icon's halo.
QIcon entryIcon(const QMenu& menu, const char* symbol) {
  if (std::optional<bool> dark = hostScheme(menu)) return traySymbolIcon(symbol, *dark);
  return symbolIcon(symbol, menu.palette().color(QPalette::WindowText));
}

QAction* addEntry(QMenu& menu, const std::string& title, const char* symbol, const char* role = nullptr) {
  QAction* action = menu.addAction(QString::fromStdString(title));
  action->setProperty("symbol", QString::fromLatin1(symbol));
  action->setIcon(entryIcon(menu, symbol));
  if (role != nullptr) action->setProperty("role", QString::fromLatin1(role));
  return action;
}

QAction* addInfoRow(QMenu& menu, const std::string& title, const char* symbol, const char* role) {
  QAction* action = addEntry(menu, title, symbol, role);
  action->setEnabled(false);
  return action;
}

QMenu* addSubmenu(QMenu& menu, const std::string& title, const char* symbol, const char* role = nullptr) {
  QMenu* sub = menu.addMenu(entryIcon(menu, symbol), QString::fromStdString(title));
  sub->menuAction()->setProperty("symbol", QString::fromLatin1(symbol));
  if (role != nullptr) sub->menuAction()->setProperty("role", QString::fromLatin1(role));
  return sub;
}

// A window entry: opens the window when the window exists, else stays disabled.
void bindWindow(QAction* action, const std::function<void()>& open) {
  if (!open) {
    action->setEnabled(false);
    return;
  }
  // Opening a window is enough to bring it forward: a menu-bar app has no other activation step.
  QObject::connect(action, &QAction::triggered, action, [open] { open(); });
}

// The running apps as the submenu lists them: by process number and title.
std::vector<std::pair<int32_t, QString>> listedApps(const QMenu& menu) {
  std::vector<std::pair<int32_t, QString>> listed;
  for (const QAction* action : menu.actions()) {
    if (action->isEnabled()) listed.emplace_back(action->data().toInt(), action->text());
  }
  return listed;
}

void fillAppsMenu(QMenu& menu, AwakeModel& model) {
  const std::vector<platform::RunningApplication> apps = model.runningApps();
  std::vector<std::pair<int32_t, QString>> wanted;
  for (const auto& app : apps)
    wanted.emplace_back(app.pid, QString::fromStdString(app.localizedName.value_or("?")));
  // Unchanged entries stay, so a menu on its way to the screen is not resized under the pointer.
  if (!menu.actions().isEmpty() && listedApps(menu) == wanted) return;
  menu.clear();
  if (apps.empty()) {
    // A disabled line rather than an empty sliver of a menu.
    const AppLanguage& L = model.language();
    menu.addAction(QString::fromStdString(L("No Apps Open", "Không có app nào đang mở")))->setEnabled(false);
    return;
  }
  for (const auto& app : apps) {
    QAction* action = menu.addAction(QString::fromStdString(app.localizedName.value_or("?")));
    action->setData(app.pid);
    const std::string target = app.bundleIdentifier ? *app.bundleIdentifier : app.localizedName.value_or("?");
    QObject::connect(action, &QAction::triggered, &menu,
                     [&model, target] { model.start({.whileApp = target}); });
  }
}

void fillKeepAwakeMenu(QMenu& menu, AwakeModel& model) {
  const AppLanguage& L = model.language();
  QObject::connect(addEntry(menu, L("Indefinitely", "Không giới hạn"), "infinity"), &QAction::triggered,
                   &menu, [&model] { model.start(); });
  menu.addSeparator();
  for (std::chrono::minutes duration : kMenuDurations) {
    QObject::connect(addEntry(menu, durationTitle(duration, L), "timer"), &QAction::triggered, &menu,
                     [&model, duration] { model.start({.duration = duration}); });
  }
  menu.addSeparator();
  QObject::connect(addEntry(menu, L("While AI Agents Are Working", "Khi AI agent đang làm việc"), "sparkles"),
                   &QAction::triggered, &menu, [&model] { model.start({.whileAgents = true}); });
  QObject::connect(addEntry(menu, L("Until Downloads Finish", "Tới khi tải xong"), "arrow.down.circle"),
                   &QAction::triggered, &menu, [&model] { model.start({.untilDownloadsDone = true}); });
  QMenu* apps = addSubmenu(menu, L("While an App Is Open", "Khi một app còn mở"), "macwindow");
  fillAppsMenu(*apps, model);
  // The running applications change while the menu sits closed; take them anew when it opens, and
  // already when the menu above it opens: an open menu places a submenu by the submenu's size before
  // the submenu's own aboutToShow is answered, and a tray host may ask for both layouts at once.
  QObject::connect(apps, &QMenu::aboutToShow, apps, [apps, &model] { fillAppsMenu(*apps, model); });
  QObject::connect(&menu, &QMenu::aboutToShow, apps, [apps, &model] { fillAppsMenu(*apps, model); });
}

void fillWhenDoneMenu(QMenu& menu, AwakeModel& model) {
  auto* group = new QActionGroup(&menu);
  group->setExclusive(true);
  const std::string current = model.thenRaw();
  for (const auto& choice : afterActionChoices(model.language(), "Do Nothing", "Shut Down")) {
    QAction* action = menu.addAction(QString::fromStdString(choice.title));
    action->setCheckable(true);
    action->setChecked(current == choice.raw);
    action->setData(QString::fromStdString(choice.raw));
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, &menu,
                     [&model, raw = choice.raw] { model.setThenRaw(raw); });
  }
}

// Submenus and groups are children of the menu but not owned by its actions, so clear() keeps them.
void clearMenu(QMenu& menu) {
  for (QObject* child : menu.children()) {
    if (qobject_cast<QMenu*>(child) != nullptr || qobject_cast<QActionGroup*>(child) != nullptr)
      child->deleteLater();
  }
  menu.clear();
}

const char* statusSymbol(bool awake) { return awake ? "sun.max.fill" : "moon.zzz"; }

std::string cancelTitle(AwakeModel& model) {
  const AppLanguage& L = model.language();
  std::optional<PowerSchedule> upcoming = model.engine().upcoming();
  const bool sleep = upcoming && upcoming->action == PowerAction::sleep;
  return sleep ? L("Cancel Scheduled Sleep", "Huỷ hẹn ngủ")
               : L("Cancel Scheduled Shutdown", "Huỷ hẹn tắt máy");
}

// The entries whose presence follows the models, in menu order: the menu's shape.
std::vector<QString> expectedRoles(AwakeModel& model, const std::optional<std::string>& batteryLine) {
  std::vector<QString> roles{QStringLiteral("status")};
  if (model.agentLine()) roles.emplace_back(QStringLiteral("agent"));
  if (batteryLine) roles.emplace_back(QStringLiteral("battery"));
  if (model.upcomingLine()) roles.emplace_back(QStringLiteral("upcoming"));
  if (model.lastEndedLine()) roles.emplace_back(QStringLiteral("lastEnded"));
  if (model.isAwake()) roles.emplace_back(QStringLiteral("stop"));
  roles.emplace_back(QStringLiteral("whenDone"));
  roles.emplace_back(QStringLiteral("display"));
  if (model.upcomingLine()) roles.emplace_back(QStringLiteral("cancel"));
  return roles;
}

void setText(QAction* action, const std::string& text) {
  const QString title = QString::fromStdString(text);
  if (action->text() != title) action->setText(title);
}

}  // namespace

void setMenuDrawnByHost(QMenu& menu, bool darkScheme) { menu.setProperty(kDrawnByHost, darkScheme); }

std::vector<AfterActionChoice> afterActionChoices(const AppLanguage& L, std::string_view noneTitle,
                                                  std::string_view shutdownTitle) {
  return {
      {L(noneTitle, "Không làm gì"), "none"},
      {L("Sleep", "Ngủ"), "sleep"},
      {L(shutdownTitle, "Tắt máy"), "shutdown"},
  };
}

std::string durationTitle(std::chrono::minutes duration, const AppLanguage& L) {
  const auto minutes = duration.count();
  if (minutes < 60) return L("For %@ minutes", "%1$@ phút", {std::to_string(minutes)});
  if (minutes == 60) return L("For 1 hour", "1 giờ");
  return L("For %@ hours", "%1$@ giờ", {std::to_string(minutes / 60)});
}

void buildMenuContent(QMenu& menu, AwakeModel& model, const std::optional<std::string>& batteryLine,
                      const MenuPlatform& platform) {
  clearMenu(menu);
  const AppLanguage& L = model.language();
  const bool awake = model.isAwake();

  QAction* status = addEntry(menu, model.statusLine(), statusSymbol(awake), "status");
  bindWindow(status, platform.openWhy);
  if (model.agentLine()) addInfoRow(menu, *model.agentLine(), "sparkles", "agent");
  if (batteryLine) addInfoRow(menu, *batteryLine, "battery.75percent", "battery");
  if (model.upcomingLine()) addInfoRow(menu, *model.upcomingLine(), "clock", "upcoming");
  if (model.lastEndedLine()) addInfoRow(menu, *model.lastEndedLine(), "info.circle", "lastEnded");
  menu.addSeparator();

  if (awake) {
    QAction* stop = addEntry(menu, L("Stop Keeping Awake", "Thôi giữ thức"), "stop.circle", "stop");
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(stop, &QAction::triggered, &menu,
                     [&model] { model.engine().stop(StopReason::userStopped(), model.now()); });
  }
  fillKeepAwakeMenu(
      *addSubmenu(menu,
                  awake ? L("Keep Awake Instead…", "Đổi cách giữ thức…") : L("Keep Awake", "Giữ máy thức"),
                  "sun.max"),
      model);
  fillWhenDoneMenu(*addSubmenu(menu, L("When Done", "Xong thì"), "flag.checkered", "whenDone"), model);
  QAction* display = addEntry(menu, L("Keep Display On", "Giữ cả màn hình sáng"), "display", "display");
  display->setCheckable(true);
  display->setChecked(model.keepDisplayOn());
  QObject::connect(display, &QAction::toggled, &menu, [&model](bool on) { model.setKeepDisplayOn(on); });
  menu.addSeparator();

  bindWindow(
      addEntry(menu, L("Schedule Sleep or Shut Down…", "Hẹn giờ ngủ / tắt máy…"), "calendar.badge.clock"),
      platform.openSchedule);
  if (model.upcomingLine()) {
    QAction* cancel = addEntry(menu, cancelTitle(model), "xmark.circle", "cancel");
    QObject::connect(cancel, &QAction::triggered, &menu, [&model] { model.engine().cancelSchedule(); });
  }
  menu.addSeparator();

  bindWindow(
      addEntry(menu, L("What's Keeping My Computer Awake?", "Máy đang thức vì gì?"), "questionmark.circle"),
      platform.openWhy);
  QAction* settings = addEntry(menu, L("Settings…", "Cài đặt…"), "gearshape");
  settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  bindWindow(settings, platform.openSettings);
  QAction* quit = addEntry(menu, L("Quit Solvane", "Thoát Solvane"), "power");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(quit, &QAction::triggered, &menu, [&model, terminate = platform.terminate] {
    model.engine().stop(StopReason::userStopped(), model.now());
    if (terminate) terminate();
  });
}

bool updateMenuContent(QMenu& menu, AwakeModel& model, const std::optional<std::string>& batteryLine) {
  std::vector<QString> roles;
  std::map<QString, QAction*> byRole;
  for (QAction* action : menu.actions()) {
    const QString role = action->property("role").toString();
    if (role.isEmpty()) continue;
    roles.push_back(role);
    byRole[role] = action;
  }
  if (roles != expectedRoles(model, batteryLine)) return false;

  QAction* status = byRole.at(QStringLiteral("status"));
  setText(status, model.statusLine());
  const char* symbol = statusSymbol(model.isAwake());
  if (status->property("symbol").toString() != QLatin1String(symbol)) {
    status->setProperty("symbol", QString::fromLatin1(symbol));
    status->setIcon(entryIcon(menu, symbol));
  }
  if (model.agentLine()) setText(byRole.at(QStringLiteral("agent")), *model.agentLine());
  if (batteryLine) setText(byRole.at(QStringLiteral("battery")), *batteryLine);
  if (model.lastEndedLine()) setText(byRole.at(QStringLiteral("lastEnded")), *model.lastEndedLine());
  if (model.upcomingLine()) {
    setText(byRole.at(QStringLiteral("upcoming")), *model.upcomingLine());
    setText(byRole.at(QStringLiteral("cancel")), cancelTitle(model));
  }
  QAction* display = byRole.at(QStringLiteral("display"));
  if (display->isChecked() != model.keepDisplayOn()) {
    // The toggle's own handler would write the setting back; it already holds this value.
    const QSignalBlocker quiet(display);
    display->setChecked(model.keepDisplayOn());
  }
  if (QMenu* whenDone = byRole.at(QStringLiteral("whenDone"))->menu()) {
    const QString current = QString::fromStdString(model.thenRaw());
    for (QAction* choice : whenDone->actions()) {
      // The choices form an exclusive group: checking one unchecks the others.
      if (choice->data().toString() == current && !choice->isChecked()) choice->setChecked(true);
    }
  }
  return true;
}

QAction* entryForShortcut(const QMenu& menu, const QKeySequence& keys) {
  for (QAction* action : menu.actions()) {
    if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == keys) return action;
  }
  return nullptr;
}

}  // namespace solvane
