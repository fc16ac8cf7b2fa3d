#include "app/mailbox_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/ai_connect.h"
#include "core/pallis_log.h"
#include "core/pallis_text.h"
#include "engine/clock_texts.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"
#include "platform/bus_signal.h"
#include "platform/private_files.h"
#include "platform/process_signal.h"
#include "platform/session_signal_watch.h"
#include "platform/uuid.h"

namespace solvane {

namespace {

void log(const std::string& line) { PallisLog::write(line, VelkInfo::appID); }

// The process that serves the mailbox, as its state file says.
std::optional<int32_t> servingProcess(const Mailbox& mailbox) {
  const std::optional<AwakeState> state = mailbox.loadState();
  return state ? state->appPID : std::nullopt;
}

std::string processNote(std::optional<int32_t> pid) {
  return pid ? " (process " + std::to_string(*pid) + ")" : std::string();
}

enum class HandOverAnswer { accepted, refused, none };

// Asks the app that serves `mailbox` to hand it over to this desktop app, and waits for the answer.
HandOverAnswer askToHandOver(const Mailbox& mailbox) {
  const VelkCommand command{platform::newUUIDString(),
                            std::string(AwakeEngine::handOverCommand),
                            {{"desktop", true}, {"pid", platform::ownProcessID()}},
                            currentDate()};
  try {
    mailbox.makeFolders();
    // Watched before the ask, so an answer written at once wakes the wait.
    platform::FolderWatch replies(mailbox.outbox(), ".json");
    mailbox.send(command);
    const auto deadline = std::chrono::steady_clock::now() + AwakeEngine::handOverWait;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::optional<VelkReply> reply = mailbox.takeReply(command.id)) {
        return reply->ok ? HandOverAnswer::accepted : HandOverAnswer::refused;
      }
      replies.wait(std::chrono::milliseconds(100));
    }
  } catch (const std::exception&) {
    // Not written: nobody was asked.
  }
  // Not left for a copy that wakes up later to hand the mailbox over to nobody (it would refuse an
  // old request as well).
  std::error_code ignored;
  std::filesystem::remove(mailbox.inbox() / (command.id + ".json"), ignored);
  return HandOverAnswer::none;
}

}  // namespace

std::string warningLogLine(PowerAction action, Date at, Date now) {
  const std::string verb = action == PowerAction::shutdown ? "shut down" : "sleep";
  return "The computer will " + verb + " at " + ClockTexts::shortTime(at) + " (in " +
         TimeSpec::shortDuration(timeBetween(now, at)) +
         "). No screen shows this warning; solvane cancel_schedule cancels it.";
}

MailboxServer::Claim MailboxServer::claim(const Mailbox& mailbox) {
  Claim claim;
  try {
    mailbox.verify();
    claim.lock = mailbox.claimForApp();
  } catch (const MailboxRefused& refused) {
    log(refused.message());
    return claim;
  } catch (const std::exception&) {
    // The folder cannot be made or locked (a read-only home): the app runs without a mailbox.
    return claim;
  }
  claim.otherCopyRunning = !claim.lock;
  if (claim.lock) {
    mailbox.removeStaleTemporaryFiles();
    AIConnect::removeWriteLeftovers();
    AIConnect::removeWriteLeftovers(HookClientTarget::all());
  }
  return claim;
}

MailboxServer::Claim MailboxServer::claimForDesktop(const Mailbox& mailbox,
                                                    std::chrono::milliseconds quitWait) {
  Claim claim = MailboxServer::claim(mailbox);
  // A copy that agreed and quit may have lost the claim to an app that started meanwhile: that one is
  // asked in turn.
  for (int ask = 0; ask < 3 && claim.otherCopyRunning; ++ask) {
    const std::optional<int32_t> serving = servingProcess(mailbox);
    switch (askToHandOver(mailbox)) {
      case HandOverAnswer::refused:
        return claim;
      case HandOverAnswer::none: {
        claim.notHandedOver = "Solvane is already running" + processNote(serving) +
                              " and did not answer the request to hand over to this desktop app within " +
                              std::to_string(AwakeEngine::handOverWait.count()) +
                              " seconds; it is left running and this copy quits.";
        log(*claim.notHandedOver);
        return claim;
      }
      case HandOverAnswer::accepted:
        break;
    }
    const auto deadline = std::chrono::steady_clock::now() + quitWait;
    bool otherApp = false;
    while (std::chrono::steady_clock::now() < deadline && !otherApp) {
      Claim taken = MailboxServer::claim(mailbox);
      if (!taken.otherCopyRunning) {
        taken.handedOver = taken.lock.has_value();
        if (taken.handedOver)
          log("Solvane took the mailbox over from the app without a desktop" + processNote(serving) + ".");
        return taken;
      }
      const std::optional<int32_t> now = servingProcess(mailbox);
      otherApp = now != serving && now && platform::nullSignalSucceeds(*now);
      if (!otherApp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!otherApp) {
      claim.notHandedOver = "Solvane" + processNote(serving) +
                            " agreed to hand over to this desktop app but has not quit; this copy quits.";
      log(*claim.notHandedOver);
      return claim;
    }
  }
  return claim;
}

Mailbox MailboxServer::mailboxForThisCopy(bool holdsClaim, Mailbox shared) {
  if (holdsClaim) return shared;
  // Removed when the process ends normally; a killed copy's is removed at the next start.
  static QTemporaryDir scratch(QDir::tempPath() + "/" +
                               QString::fromStdString(platform::scratchFolderTemplate(kUnclaimedScratch)));
  return Mailbox{scratch.path().toStdString()};
}

MailboxServer::MailboxServer(Claim claim, std::unique_ptr<AwakeEngine> engine, MailboxServerSystem system,
                             QObject* parent)
    : QObject(parent), claim_(std::move(claim)), engine_(std::move(engine)), system_(std::move(system)) {
  QPointer<MailboxServer> self(this);
  engine_->onChange = [self] {
    if (self) emit self->engineChanged();
  };
  engine_->onWarning = [self](PowerAction action, Date at) {
    if (!self) return;
    if (self->system_.warningsToLog) {
      log(warningLogLine(action, at, self->system_.clock()));
      self->loggedWarning_ = PowerSchedule{action, at};
      emit self->warningLogged(action, at);
    } else {
      emit self->warningAnnounced(action, at);
    }
  };
  // The engine has logged it already; the desktop shows it too.
  engine_->onPowerFailed = [self](const std::string& sentence) {
    if (!self || !self->system_.notify) return;
    platform::DesktopNotification notice{
        .appName = std::string(VelkInfo::appName),
        .desktopEntry = std::string(VelkInfo::appID),
        .identifier = "power-failed",
        .title = pallisResolve("The computer is still on", "Máy vẫn đang bật", self->system_.vietnamese),
        .body = sentence};
    self->system_.notify(notice);
  };
  if (system_.handsOverToDesktop && !quitsAsSecondCopy()) {
    engine_->onHandOver = [self] {
      if (self)
        QMetaObject::invokeMethod(self, [quit = self->system_.quit] { quit(); }, Qt::QueuedConnection);
    };
  }
  // A copy that quits at once must neither start a session nor take a hold.
  if (!quitsAsSecondCopy()) {
    leaseRule_ = std::make_unique<AgentLeaseRule>(*engine_);
    powerRules_ = std::make_unique<PowerRules>(*engine_, PowerRuleSystem{.hasLid = system_.hasLid,
                                                                         .battery = system_.powerSource,
                                                                         .notify = system_.notify,
                                                                         .vietnamese = system_.vietnamese,
                                                                         .log = log});
  }
}

MailboxServer::~MailboxServer() {
  // The bus thread stops before the server it posts to goes away.
  observer_.reset();
  engine_->onChange = nullptr;
  engine_->onWarning = nullptr;
  engine_->onPowerFailed = nullptr;
  engine_->onHandOver = nullptr;
}

void MailboxServer::start() {
  // The newly started copy is the one that quits, once its own start-up and first tick are done.
  if (quitsAsSecondCopy()) {
    QMetaObject::invokeMethod(this, [quit = system_.quit] { quit(); }, Qt::QueuedConnection);
  }
  if (system_.watchCommands) {
    timer_.setInterval(system_.tickInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(false); });
    timer_.start();
    const platform::BusSignalName signal = platform::busSignalName(VelkInfo::commandNotification);
    // The signal arrives on the bus thread; the tick belongs on the main thread.
    observer_ = platform::SessionSignalWatch::start(signal.interface, signal.member, [this] {
      QMetaObject::invokeMethod(this, qOverload<>(&MailboxServer::tick), Qt::QueuedConnection);
    });
    watchInbox();
    if (QCoreApplication* app = QCoreApplication::instance())
      connect(app, &QCoreApplication::aboutToQuit, this, &MailboxServer::stopWatching);
  }
  tick();
}

void MailboxServer::applyPowerRules() {
  if (!powerRules_ || !system_.powerSettings) return;
  powerRules_->apply(system_.powerSettings(), system_.clock());
}

void MailboxServer::stopWatching() {
  timer_.stop();
  inboxNotifier_.reset();
  observer_.reset();
}

void MailboxServer::watchInbox() {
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

void MailboxServer::tick() { tick(true); }

void MailboxServer::tick(bool lookInInbox) {
  // An inbox removed or replaced since is watched again (and made again when missing); what arrived
  // before the new watch is found by listing it.
  if (inboxWatch_ && inboxWatch_->descriptor() >= 0) {
    const bool watched = inboxWatch_->watching();
    if (!inboxWatch_->watchAgain()) {
      try {
        engine_->mailbox().makeFolders();
        inboxWatch_->watchAgain();
      } catch (const std::exception&) {
      }
    }
    if (!watched || !inboxWatch_->watching()) lookInInbox = true;
  } else {
    lookInInbox = true;
  }
  engine_->tick(system_.clock(), lookInInbox);
  // Before the plugged-in rule: the agents' session is the one that says why the computer stays awake.
  if (leaseRule_) {
    const PowerRuleSettings settings = system_.powerSettings ? system_.powerSettings() : PowerRuleSettings{};
    leaseRule_->apply({.minBattery = settings.minBattery, .keepDisplayOn = settings.keepDisplayOn},
                      system_.clock());
  }
  applyPowerRules();
  emit ticked();
  // A flood of commands is worked off in batches, with the event loop running in between.
  if (engine_->commandsWaiting() && system_.watchCommands && !nextTickQueued_) {
    nextTickQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      nextTickQueued_ = false;
      tick();
    });
  }
}

}  // namespace solvane
