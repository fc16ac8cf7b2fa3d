#include "app/awake_model.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>

#include "core/action_error.h"
#include "core/ai_connect.h"
#include "core/pallis_log.h"
#include "engine/clock_texts.h"
#include "engine/live_observations.h"
#include "engine/mailbox.h"
#include "engine/power_source.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"
#include "platform/app_instance.h"
#include "platform/autostart_entry.h"
#include "platform/bus_signal.h"
#include "platform/lid_switch.h"
#include "platform/private_files.h"
#include "platform/process_image.h"
#include "platform/process_signal.h"
#include "platform/session_signal_watch.h"
#include "platform/user_folders.h"

namespace solvane {

namespace {

constexpr const char* kKeepDisplayOn = "keepDisplayOn";
constexpr const char* kThenAction = "thenAction";
constexpr const char* kMinBattery = "minBattery";
constexpr const char* kWelcomed = "welcomed";
constexpr const char* kLidClosed = "keepAwakeWithLidClosed";
constexpr const char* kPluggedIn = "keepAwakeWhilePluggedIn";

std::string remaining(Date now, Date until) { return TimeSpec::shortDuration(timeBetween(now, until)); }

std::string nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString composed = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  return composed.toUTF8String(out);
}

}  // namespace

std::string sessionText(const AwakeSession& session, Date now, const AppLanguage& L) {
  const KeepAwakeRequest& request = session.request;
  std::vector<std::string> phrases;
  if (request.until) {
    phrases.push_back(L("until %@ (%@ left)", "tới %1$@ (còn %2$@)",
                        {ClockTexts::shortTime(*request.until), remaining(now, *request.until)}));
  }
  if (request.whileApp) phrases.push_back(L("while %@ is open", "khi %1$@ còn mở", {*request.whileApp}));
  if (request.whilePID) {
    phrases.push_back(
        L("while process %@ runs", "khi tiến trình %1$@ còn chạy", {std::to_string(*request.whilePID)}));
  }
  if (request.untilDownloadsDone) phrases.push_back(L("until downloads finish", "tới khi tải xong"));
  if (request.whileAgents == true)
    phrases.push_back(L("while AI agents are working", "khi AI agent còn làm việc"));

  std::string condition;
  if (phrases.empty()) {
    condition = L("indefinitely", "không giới hạn");
  } else {
    condition = phrases.front();
    for (size_t i = 1; i < phrases.size(); ++i)
      condition = L("%@ or %@", "%1$@ hoặc %2$@", {condition, phrases[i]});
  }
  std::string wrapped =
      request.keepDisplayOn
          ? L("Keeping the computer and display awake %@", "Đang giữ máy và màn hình thức %1$@", {condition})
          : L("Keeping the computer awake %@", "Đang giữ máy thức %1$@", {condition});
  std::string sentence;
  switch (request.then) {
    case PowerAction::sleep:
      sentence = L("%@, then sleep.", "%1$@, xong thì ngủ.", {wrapped});
      break;
    case PowerAction::shutdown:
      sentence = L("%@, then shut down.", "%1$@, xong thì tắt máy.", {wrapped});
      break;
    case PowerAction::none:
      sentence = L("%@.", "%1$@.", {wrapped});
      break;
  }
  if (!session.holdRefused) return sentence;
  sentence.pop_back();  // the full stop, in both languages
  return L("%@, but the system refused to hold it: %@.", "%1$@, nhưng hệ thống không cho giữ thức: %2$@.",
           {sentence, *session.holdRefused});
}

std::string upcomingLine(const PowerSchedule& upcoming, Date now, const AppLanguage& L) {
  std::string word = upcoming.action == PowerAction::sleep ? L("Sleep", "Ngủ") : L("Shut down", "Tắt máy");
  // " (in " stays English in both languages.
  return word + " " + L("at", "lúc") + " " + ClockTexts::shortTime(upcoming.at) + " (in " +
         remaining(now, upcoming.at) + ")";
}

std::string warningLogLine(PowerAction action, Date at, Date now) {
  const std::string verb = action == PowerAction::shutdown ? "shut down" : "sleep";
  return "The computer will " + verb + " at " + ClockTexts::shortTime(at) + " (in " + remaining(now, at) +
         "). No screen shows this warning; solvane cancel_schedule cancels it.";
}

void deliverInBackground(const platform::DesktopNotification& notification) {
  QThreadPool::globalInstance()->start(
      [notification] { platform::defaultDesktopNotifications().deliver(notification); });
}

bool warningStands(const PowerSchedule& announced, const std::optional<PowerSchedule>& upcoming, Date now) {
  return upcoming == announced && timeBetween(now, announced.at) <= AwakeEngine::warningLead;
}

std::string menuSymbolFor(bool isAwake, const std::optional<AwakeSession>& session, bool hasUpcoming) {
  if (isAwake && session) {
    if (session->request.whileAgents == true) return "sparkles";
    return session->request.until ? "sun.horizon.fill" : "sun.max.fill";
  }
  return hasUpcoming ? "moon.zzz" : "sun.min";
}

bool precedesByName(const std::string& a, const std::string& b) {
  // Byte order of UTF-8 is code point order.
  return nfc(a) < nfc(b);
}

AwakeModelSystem AwakeModelSystem::live() {
  AwakeModelSystem system;
  const std::string appID(VelkInfo::appID);
  // Where QSettings keeps an organisation's application settings on Linux.
  system.settings = settingsAt(std::filesystem::path(platform::configHome()) / appID / "Solvane.conf",
                               [](const std::string& line) { PallisLog::write(line, VelkInfo::appID); });
  system.bundleIdentifier = platform::bundleIdentifierOf(platform::processImage().executablePath(), appID);
  system.runningApplications = [] { return platform::runningApplications(); };
  system.agentStatus = [] { return AgentWatchLive::shared().status(); };
  system.powerExecutor = [] { return std::make_unique<SystemPowerExecutor>(); };
  system.loginItemEnabled = [appID] { return platform::AutostartEntry::forUser(appID).enabled(); };
  system.setLoginItem = [appID](bool on) {
    platform::AutostartEntry entry = platform::AutostartEntry::forUser(appID);
    if (!on) {
      entry.disable();
      return;
    }
    std::optional<std::string> program = platform::processImage().executablePath();
    if (!program) throw std::runtime_error("the app's own program cannot be found");
    entry.enable(*program, "Solvane");
  };
  system.beep = [] { QApplication::beep(); };
  system.quit = [] { QCoreApplication::quit(); };
  system.hasLid = platform::hasLid();
  system.powerSource = [] { return PowerSource::battery(); };
  system.notify = deliverInBackground;
  return system;
}

std::shared_ptr<QSettings> AwakeModelSystem::settingsAt(const std::filesystem::path& file,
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
  // Removed when the process ends.
  static QTemporaryDir scratch(QDir::tempPath() + "/solvane-settings-XXXXXX");
  return std::make_shared<QSettings>(scratch.filePath(QStringLiteral("Solvane.conf")), QSettings::IniFormat);
}

AwakeModel::AwakeModel(std::unique_ptr<AwakeEngine> engine, AwakeModelSystem system, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), system_(std::move(system)) {
  const AppLanguage& L = system_.language;
  statusLine_ = L("Not keeping awake", "Không giữ thức");
  shownSymbol_ = menuSymbol();
  launchAtLogin_ = system_.loginItemEnabled();

  // The newly started copy is the one that quits, once its own start-up and first tick are done.
  quitsAsSecondCopy_ = system_.otherCopyRunning;
  if (quitsAsSecondCopy_) {
    QMetaObject::invokeMethod(this, [quit = system_.quit] { quit(); }, Qt::QueuedConnection);
  }

  QPointer<AwakeModel> self(this);
  engine_->onChange = [self] {
    if (self) self->refresh();
  };
  // Without a desktop nobody was welcomed: the welcome waits for the first start on one.
  if (system_.desktop) scheduleWelcome();
  engine_->onWarning = [self](PowerAction action, Date at) {
    if (self) self->announce(action, at);
  };
  // A copy that quits at once must neither start a session nor take a hold.
  if (!quitsAsSecondCopy_) {
    powerRules_ = std::make_unique<PowerRules>(
        *engine_,
        PowerRuleSystem{.hasLid = system_.hasLid,
                        .battery = system_.powerSource,
                        .notify = system_.desktop ? system_.notify : nullptr,
                        .vietnamese = L.vietnamese(),
                        .log = [](const std::string& line) { PallisLog::write(line, VelkInfo::appID); }});
  }

  if (system_.watchCommands) {
    timer_.setInterval(system_.tickInterval);
    connect(&timer_, &QTimer::timeout, this, &AwakeModel::tick);
    timer_.start();
    const platform::BusSignalName signal = platform::busSignalName(VelkInfo::commandNotification);
    // The signal arrives on the bus thread; the tick belongs on the GUI thread.
    observer_ = platform::SessionSignalWatch::start(signal.interface, signal.member, [this] {
      QMetaObject::invokeMethod(this, &AwakeModel::tick, Qt::QueuedConnection);
    });
    watchInbox();
    if (QCoreApplication* app = QCoreApplication::instance())
      connect(app, &QCoreApplication::aboutToQuit, this, &AwakeModel::stopWatching);
  }

  tick();
}

AwakeModel::~AwakeModel() {
  // The bus thread stops before the model it posts to goes away.
  observer_.reset();
  engine_->onChange = nullptr;
  engine_->onWarning = nullptr;
}

AwakeModel& AwakeModel::shared(bool desktop) {
  static AwakeModel* model = [desktop] {
    AwakeModelSystem system = AwakeModelSystem::live();
    system.desktop = desktop;
    const Mailbox shared{Mailbox::defaultBase()};
    // Held until the process ends.
    static MailboxClaim claim = claimMailbox(shared);
    system.otherCopyRunning = claim.otherCopyRunning;
    Mailbox mailbox = mailboxForThisCopy(claim.lock.has_value(), shared);
    auto engine = std::make_unique<AwakeEngine>(std::move(mailbox), liveObservations(),
                                                std::make_unique<SystemPowerExecutor>());
    return new AwakeModel(std::move(engine), std::move(system));
  }();
  return *model;
}

Mailbox AwakeModel::mailboxForThisCopy(bool holdsClaim, Mailbox shared) {
  if (holdsClaim) return shared;
  // Removed when the process ends.
  static QTemporaryDir scratch(QDir::tempPath() + "/solvane-unclaimed-XXXXXX");
  return Mailbox{scratch.path().toStdString()};
}

AwakeModel::MailboxClaim AwakeModel::claimMailbox(const Mailbox& mailbox) {
  MailboxClaim claim;
  try {
    mailbox.verify();
    claim.lock = mailbox.claimForApp();
  } catch (const MailboxRefused& refused) {
    PallisLog::write(refused.message(), VelkInfo::appID);
    return claim;
  } catch (const std::exception&) {
    // The folder cannot be made or locked (a read-only home): the app runs without a mailbox.
    return claim;
  }
  claim.otherCopyRunning = !claim.lock;
  if (claim.lock) {
    mailbox.removeStaleTemporaryFiles();
    for (const MCPClientTarget& target : MCPClientTarget::all()) {
      platform::removeStaleTemporaryFiles(target.configURL.parent_path());
    }
  }
  return claim;
}

bool AwakeModel::keepDisplayOn() const { return system_.settings->value(kKeepDisplayOn, false).toBool(); }

void AwakeModel::setKeepDisplayOn(bool on) {
  system_.settings->setValue(kKeepDisplayOn, on);
  emit changed();
}

std::string AwakeModel::thenRaw() const {
  return system_.settings->value(kThenAction, QStringLiteral("none")).toString().toStdString();
}

void AwakeModel::setThenRaw(const std::string& raw) {
  system_.settings->setValue(kThenAction, QString::fromStdString(raw));
  emit changed();
}

int AwakeModel::minBattery() const { return system_.settings->value(kMinBattery, 10).toInt(); }

void AwakeModel::setMinBattery(int percent) {
  system_.settings->setValue(kMinBattery, percent);
  emit changed();
}

bool AwakeModel::keepAwakeWithLidClosed() const {
  return system_.settings->value(kLidClosed, false).toBool();
}

void AwakeModel::setKeepAwakeWithLidClosed(bool on) {
  system_.settings->setValue(kLidClosed, on);
  applyPowerRules();
  emit changed();
}

bool AwakeModel::keepAwakeWhilePluggedIn() const {
  return system_.settings->value(kPluggedIn, false).toBool();
}

void AwakeModel::setKeepAwakeWhilePluggedIn(bool on) {
  system_.settings->setValue(kPluggedIn, on);
  applyPowerRules();
  emit changed();
}

void AwakeModel::applyPowerRules() {
  if (!powerRules_) return;
  powerRules_->apply({.keepAwakeWithLidClosed = keepAwakeWithLidClosed(),
                      .keepAwakeWhilePluggedIn = keepAwakeWhilePluggedIn(),
                      .minBattery = minBattery(),
                      .keepDisplayOn = keepDisplayOn()},
                     system_.clock());
}

void AwakeModel::stopWatching() {
  timer_.stop();
  inboxNotifier_.reset();
  observer_.reset();
}

void AwakeModel::watchInbox() {
  const Mailbox& mailbox = engine_->mailbox();
  try {
    mailbox.makeFolders();
  } catch (const std::exception&) {
    // Refused or not writable: the timer and the signal still tick, and the watch is tried again then.
  }
  inboxWatch_.emplace(mailbox.inbox(), ".json");
  if (inboxWatch_->descriptor() < 0) return;
  inboxNotifier_ = std::make_unique<QSocketNotifier>(inboxWatch_->descriptor(), QSocketNotifier::Read);
  connect(inboxNotifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (inboxWatch_->drain()) tick();
  });
}

void AwakeModel::tick() {
  // An inbox removed or replaced since is watched again (and made again when missing).
  if (inboxWatch_ && inboxWatch_->descriptor() >= 0 && !inboxWatch_->watchAgain()) {
    try {
      engine_->mailbox().makeFolders();
      inboxWatch_->watchAgain();
    } catch (const std::exception&) {
    }
  }
  engine_->tick(system_.clock());
  applyPowerRules();
  refresh();
  // A flood of commands is worked off in batches, with the event loop running in between.
  if (engine_->commandsWaiting() && system_.watchCommands && !nextTickQueued_) {
    nextTickQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      nextTickQueued_ = false;
      tick();
    });
  }
}

void AwakeModel::refresh() {
  const AppLanguage& L = system_.language;
  const Date now = system_.clock();
  const AwakeState& state = engine_->state();
  const std::optional<PowerSchedule> upcoming = engine_->upcoming();

  bool isAwake = engine_->isAwake();
  std::string status =
      state.session ? sessionText(*state.session, now, L) : L("Not keeping awake", "Không giữ thức");
  std::optional<std::string> upcomingText;
  if (upcoming) upcomingText = solvane::upcomingLine(*upcoming, now, L);
  if (announcedWarning_ && !warningStands(*announcedWarning_, upcoming, now)) {
    announcedWarning_.reset();
    emit warningChanged();
  }
  std::optional<std::string> agent;
  if (state.session && state.session->request.whileAgents == true) {
    AgentActivity::Sample sample = system_.agentStatus();
    if (!sample.present) {
      agent = L("No AI agent running yet — waiting up to 3 minutes",
                "Chưa thấy AI agent nào — chờ tối đa 3 phút");
    } else if (sample.working) {
      agent = L("AI agent is working", "AI agent đang làm việc");
    } else {
      agent = L("AI agent is idle — stops after 3 minutes idle",
                "AI agent đang nghỉ — nghỉ đủ 3 phút sẽ thôi giữ");
    }
  }

  std::optional<std::string> lastEnded;
  // The engine's own words, English in both languages like its other messages.
  if (!state.session && state.lastEnded)
    lastEnded = L("Last ended: %@", "Lần dừng gần nhất: %1$@", {*state.lastEnded});

  bool differs = isAwake != isAwake_ || status != statusLine_ || upcomingText != upcomingLine_ ||
                 agent != agentLine_ || lastEnded != lastEndedLine_;
  isAwake_ = isAwake;
  statusLine_ = std::move(status);
  upcomingLine_ = std::move(upcomingText);
  agentLine_ = std::move(agent);
  lastEndedLine_ = std::move(lastEnded);
  std::string symbol = menuSymbol();
  differs = differs || symbol != shownSymbol_;
  shownSymbol_ = std::move(symbol);
  if (differs) emit changed();
}

void AwakeModel::start(const SessionChoice& choice) {
  const Date now = system_.clock();
  KeepAwakeRequest request;
  const int floor = minBattery();
  request.minBattery = floor == 0 ? std::nullopt : std::optional<int64_t>(floor);
  request.whileAgents = choice.whileAgents ? std::optional<bool>(true) : std::nullopt;
  request.until = choice.duration ? std::optional<Date>(addSaturating(now, *choice.duration)) : std::nullopt;
  request.whileApp = choice.whileApp;
  request.untilDownloadsDone = choice.untilDownloadsDone;
  request.keepDisplayOn = keepDisplayOn();
  request.then = request.isIndefinite() ? PowerAction::none
                                        : power_action::fromRawValue(thenRaw()).value_or(PowerAction::none);
  engine_->start(request, now);
}

void AwakeModel::setLaunchAtLogin(bool on) {
  try {
    system_.setLoginItem(on);
  } catch (...) {
    system_.beep();
  }
  const bool enabled = system_.loginItemEnabled();
  if (enabled != launchAtLogin_) {
    launchAtLogin_ = enabled;
    emit changed();
  }
}

void AwakeModel::scheduleWelcome() {
  if (system_.settings->value(kWelcomed, false).toBool()) return;
  // Set before the delay, so a launch that ends within it is never welcomed again either.
  system_.settings->setValue(kWelcomed, true);
  system_.settings->sync();
  QTimer::singleShot(system_.welcomeDelay, this, &AwakeModel::welcomeDue);
}

void AwakeModel::announce(PowerAction action, Date at) {
  if (!system_.desktop) {
    PallisLog::write(warningLogLine(action, at, system_.clock()), VelkInfo::appID);
    return;
  }
  announcedWarning_ = PowerSchedule{action, at};
  emit warningChanged();
}

std::string AwakeModel::menuSymbol() const {
  return menuSymbolFor(isAwake_, engine_->state().session, engine_->upcoming().has_value());
}

std::vector<platform::RunningApplication> AwakeModel::runningApps() const {
  std::vector<platform::RunningApplication> apps;
  for (auto& app : system_.runningApplications()) {
    if (!app.regular || !app.localizedName) continue;
    if (app.bundleIdentifier == system_.bundleIdentifier) continue;
    apps.push_back(std::move(app));
  }
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
    return precedesByName(*a.localizedName, *b.localizedName);
  });
  return apps;
}

}  // namespace solvane
