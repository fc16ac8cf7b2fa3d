#include "app/mailbox_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include "core/ai_connect.h"
#include "core/pallis_log.h"
#include "engine/clock_texts.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"
#include "platform/bus_signal.h"
#include "platform/private_files.h"
#include "platform/session_signal_watch.h"

namespace solvane {

namespace {

void log(const std::string& line) { PallisLog::write(line, VelkInfo::appID); }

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
    for (const MCPClientTarget& target : MCPClientTarget::all()) {
      platform::removeStaleTemporaryFiles(target.configURL.parent_path());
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
    } else {
      emit self->warningAnnounced(action, at);
    }
  };
  // A copy that quits at once must neither start a session nor take a hold.
  if (!quitsAsSecondCopy()) {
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
}

void MailboxServer::start() {
  // The newly started copy is the one that quits, once its own start-up and first tick are done.
  if (quitsAsSecondCopy()) {
    QMetaObject::invokeMethod(this, [quit = system_.quit] { quit(); }, Qt::QueuedConnection);
  }
  if (system_.watchCommands) {
    timer_.setInterval(system_.tickInterval);
    connect(&timer_, &QTimer::timeout, this, &MailboxServer::tick);
    timer_.start();
    const platform::BusSignalName signal = platform::busSignalName(VelkInfo::commandNotification);
    // The signal arrives on the bus thread; the tick belongs on the main thread.
    observer_ = platform::SessionSignalWatch::start(signal.interface, signal.member, [this] {
      QMetaObject::invokeMethod(this, &MailboxServer::tick, Qt::QueuedConnection);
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

void MailboxServer::tick() {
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
