#include "app/app_services.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <future>
#include <stdexcept>

#include "app/app_icon.h"
#include "app/awake_model.h"
#include "app/desktop_scheme.h"
#include "app/mailbox_server.h"
#include "app/tray/tray_host.h"
#include "app/velk_battery.h"
#include "app/windows/why_view.h"
#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/agent_activity.h"
#include "engine/awake_engine.h"
#include "engine/clock_texts.h"
#include "engine/live_observations.h"
#include "engine/power_source.h"
#include "engine/velk_actions.h"
#include "engine/velk_client.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"
#include "platform/app_control.h"
#include "platform/app_instance.h"
#include "platform/autostart_entry.h"
#include "platform/desktop_settings.h"
#include "platform/lid_switch.h"
#include "platform/power_settings.h"
#include "platform/private_files.h"
#include "platform/process_image.h"
#include "platform/session_shutdown.h"
#include "platform/tray_host_watch.h"
#include "platform/user_folders.h"

namespace solvane {

namespace {

void log(const std::string& line) { PallisLog::write(line, VelkInfo::appID); }

constexpr std::string_view kSettingsScratch = "solvane-settings";

// A service the app does not own: the process's default, which lives as long as the process.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(&object, [](T*) {});
}

}  // namespace

AppSystem::EarlyAnswers AppSystem::askEarly(bool desktop) {
  EarlyAnswers early;
  early.hasLid = std::async(std::launch::async, [] { return platform::hasLid(); });
  if (!desktop) return early;
  // Times are written like the desktop's clock shows them; its setting is asked only where LC_TIME
  // leaves the clock open.
  if (!ClockTexts::namesRegion(ClockTexts::timeLocaleName()))
    early.desktopShows24Hours =
        std::async(std::launch::async, [] { return platform::desktopClockShows24Hours(); });
  return early;
}

AppSystem AppSystem::forThisProcess(bool desktop) { return forThisProcess(desktop, askEarly(desktop)); }

AppSystem AppSystem::forThisProcess(bool desktop, EarlyAnswers early) {
  removeStaleScratchFolders();
  AppSystem system;
  const std::string appID(VelkInfo::appID);
  // Where QSettings keeps an organisation's application settings on Linux.
  system.settings = settingsAt(
      std::filesystem::path(platform::configHome()) / appID / (std::string(VelkInfo::appName) + ".conf"),
      log);
  system.mailbox = Mailbox{Mailbox::defaultBase()};
  system.observations = liveObservations();
  system.powerHolds = &platform::defaultPowerHolds();
  system.powerExecutor = [] { return std::make_unique<SystemPowerExecutor>(); };
  system.shutdownAsksApps = [] { return platform::sessionManager().has_value(); };
  const platform::PowerSources& sources = platform::defaultPowerSources();
  // The plugged-in rule and the battery icon read the supplies on the same tick: one look serves both.
  system.powerSources = std::make_shared<const platform::SharedPowerReadings>(unowned(sources));
  system.notifications = unowned(platform::defaultDesktopNotifications());
  platform::AppControl& appControl = platform::defaultAppControl();
  const Mailbox mailbox = system.mailbox;
  system.registry = [mailbox, &appControl, &sources] {
    return ActionRegistry(
        VelkActions::all(VelkClient(mailbox, VelkClient::defaultTimeout, appControl), sources));
  };
  system.bundleIdentifier = platform::bundleIdentifierOf(platform::processImage().executablePath(), appID);
  system.runningApplications = [] { return platform::runningApplications(); };
  system.agentStatus = [] { return AgentWatchLive::shared().status(); };
  system.loginItemEnabled = [appID] { return platform::AutostartEntry::forUser(appID).enabled(); };
  system.setLoginItem = [appID](bool on) {
    platform::AutostartEntry entry = platform::AutostartEntry::forUser(appID);
    if (!on) {
      entry.disable();
      return;
    }
    std::optional<std::string> program = platform::processImage().executablePath();
    if (!program) throw std::runtime_error("the app's own program cannot be found");
    entry.enable(*program, std::string(VelkInfo::appName));
  };
  // The installed app (not a test or a tool) keeps a login item of an older install working.
  if (system.bundleIdentifier) {
    if (std::optional<std::string> program = platform::processImage().executablePath()) {
      try {
        platform::AutostartEntry::forUser(appID).followMovedProgram(*program, std::string(VelkInfo::appName));
      } catch (const std::exception&) {
        // The entry stays as it was; the General tab shows it and can write it again.
      }
    }
  }
  system.quit = [] { QCoreApplication::quit(); };
  system.hasLid = early.hasLid.get();
  std::optional<ClockTexts::HourClock> desktopClock;
  if (early.desktopShows24Hours.valid()) {
    if (std::optional<bool> h24 = early.desktopShows24Hours.get())
      desktopClock = *h24 ? ClockTexts::HourClock::h24 : ClockTexts::HourClock::h12;
  }
  ClockTexts::useHourClock(ClockTexts::hourClockFor(ClockTexts::timeLocaleName(), desktopClock));
  // The installed theme icon: finding the drawn one of a build folder takes a GUI application.
  system.notificationIcon = appID;
  if (!desktop) return system;

  system.notificationIcon = ownIconReference();
  system.beep = [] { QApplication::beep(); };
  system.darkScheme = desktopSchemeIsDark;
  system.openBatterySettings = [] { platform::openPowerSettings(); };
  system.batterySettingsInstalled = [] { return platform::powerSettingsInstalled(); };
  system.whySources = WhySources::live;
  system.pallisDesktop = PallisDesktop::live;
  system.wayland = waylandSession();
  system.trayHostWatch = [](std::function<void(bool)> onChange) {
    return platform::TrayHostWatch::start(std::move(onChange));
  };
  return system;
}

void AppSystem::removeStaleScratchFolders() {
  const std::filesystem::path temp = QDir::tempPath().toStdString();
  platform::removeStaleScratchFolders(temp, kSettingsScratch);
  platform::removeStaleScratchFolders(temp, MailboxServer::kUnclaimedScratch);
}

std::shared_ptr<QSettings> AppSystem::settingsAt(const std::filesystem::path& file,
                                                 const std::function<void(const std::string&)>& log) {
  try {
    // The limit of the app's other files, far beyond the few keys the app writes; QSettings would read a
    // larger file whole.
    platform::checkOwnFile(file, Mailbox::maxFileBytes);
    return std::make_shared<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
  } catch (const platform::UntrustedPath& refused) {
    log(refusalSentence(refused) + " Settings last until the app quits.");
  } catch (const std::exception&) {
    log(failureSentence("Solvane could not read the settings file " + file.string()) +
        " Settings last until the app quits.");
  }
  // Removed when the process ends normally; a killed app's is removed at the next start.
  static QTemporaryDir scratch(QDir::tempPath() + "/" +
                               QString::fromStdString(platform::scratchFolderTemplate(kSettingsScratch)));
  const QString name = QString::fromUtf8(VelkInfo::appName.data(), VelkInfo::appName.size()) + ".conf";
  return std::make_shared<QSettings>(scratch.filePath(name), QSettings::IniFormat);
}

AppServices::AppServices(AppSystem system, bool desktop) : system_(std::move(system)), desktop_(desktop) {
  // The tray host is asked on a thread of its own while the mailbox is claimed and the state restored.
  std::future<std::unique_ptr<platform::TrayHostWatch>> trayWatch;
  if (desktop_) trayWatch = startTrayHostWatch();
  // A desktop app takes the mailbox over from an app without a desktop; never the other way round.
  MailboxServer::Claim claim =
      desktop_ ? MailboxServer::claimForDesktop(system_.mailbox) : MailboxServer::claim(system_.mailbox);
  Mailbox mailbox = MailboxServer::mailboxForThisCopy(claim.lock.has_value(), system_.mailbox);
  auto engine = std::make_unique<AwakeEngine>(
      std::move(mailbox), system_.observations, system_.powerExecutor(), *system_.powerHolds,
      EngineServices{.clock = system_.clock, .restoreSession = claim.handedOver});
  const std::shared_ptr<const platform::PowerSources> sources = system_.powerSources;
  server_ = std::make_unique<MailboxServer>(
      std::move(claim), std::move(engine),
      MailboxServerSystem{
          .clock = system_.clock,
          .quit = system_.quit,
          .watchCommands = system_.watchCommands,
          .hasLid = system_.hasLid,
          .powerSource = [sources] { return PowerSource::battery(*sources); },
          .powerSettings = [settings = AwakeSettings(system_.settings)] { return settings.powerRules(); },
          // Without a desktop only the log says it.
          .notify = desktop_ ? notifyInBackground() : nullptr,
          .vietnamese = system_.language.vietnamese(),
          .warningsToLog = !desktop_,
          .handsOverToDesktop = !desktop_});
  if (desktop_) {
    awake_ = std::make_unique<AwakeModel>(*server_,
                                          AwakeModelSystem{.language = system_.language,
                                                           .clock = system_.clock,
                                                           .settings = system_.settings,
                                                           .bundleIdentifier = system_.bundleIdentifier,
                                                           .runningApplications = system_.runningApplications,
                                                           .agentStatus = system_.agentStatus,
                                                           .powerExecutor = system_.powerExecutor,
                                                           .shutdownAsksApps = system_.shutdownAsksApps,
                                                           .loginItemEnabled = system_.loginItemEnabled,
                                                           .setLoginItem = system_.setLoginItem,
                                                           .beep = system_.beep,
                                                           .hasLid = system_.hasLid});
  }
  server_->start();
  if (!desktop_) return;

  // Where the app shows itself, known before the first icon is made (see TrayHost): the battery icon is
  // one.
  trayWatch_ = trayWatch.get();
  trayHost_->setPresent((trayWatch_ && trayWatch_->hostPresent()) || xembedTray()());
  FennAppearance::applyOverride();
}

BatteryModel& AppServices::battery() {
  if (battery_) return *battery_;
  // After the override, so the battery icon is first drawn for the tray's forced look.
  battery_ = std::make_unique<BatteryModel>(BatteryModelSystem{
      .language = system_.language,
      .settings = system_.settings,
      .powerSources = system_.powerSources,
      .notifications = system_.notifications,
      .clock = system_.clock,
      .trayLook = [dark = system_.darkScheme] { return dark && dark() ? TrayLook::dark : TrayLook::light; },
      .openBatterySettings = system_.openBatterySettings,
      .batterySettingsInstalled = system_.batterySettingsInstalled,
      .notificationIcon = system_.notificationIcon,
      .beep = system_.beep,
      // Polled on the engine's tick below rather than on a timer of its own, the regular refresh too: an
      // idle app wakes for the tick alone.
      .pollInterval = std::chrono::milliseconds::zero()});
  QObject::connect(server_.get(), &MailboxServer::ticked, battery_.get(), &BatteryModel::pollPowerSources);
  return *battery_;
}

AppServices::~AppServices() {
  // Its callback posts to the tray host; no call may follow the app.
  trayWatch_.reset();
}

std::function<bool()> AppServices::xembedTray() const {
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  return [x11, xembedTray = system_.xembedTray] { return x11 && xembedTray && xembedTray(); };
}

std::future<std::unique_ptr<platform::TrayHostWatch>> AppServices::startTrayHostWatch() {
  trayHost_ = std::make_unique<TrayHost>();
  trayHost_->setWayland(system_.wayland);
  auto start = system_.trayHostWatch;
  if (!start)
    return std::async(std::launch::deferred, [] { return std::unique_ptr<platform::TrayHostWatch>(); });
  return std::async(std::launch::async, [start, host = trayHost_.get(), xembed = xembedTray()] {
    return start([host, xembed](bool present) {
      QMetaObject::invokeMethod(
          host, [host, xembed, present] { host->setPresent(present || xembed()); }, Qt::QueuedConnection);
    });
  });
}

std::function<void(const platform::DesktopNotification&)> AppServices::notifyInBackground() const {
  return [service = system_.notifications](const platform::DesktopNotification& notification) {
    QThreadPool::globalInstance()->start([service, notification] { service->deliver(notification); });
  };
}

}  // namespace solvane
