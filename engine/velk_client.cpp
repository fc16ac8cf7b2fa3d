#include "engine/velk_client.h"

#include <algorithm>

#include "core/action_error.h"
#include "core/date.h"
#include "engine/velk_info.h"
#include "platform/bus_signal.h"
#include "platform/folder_watch.h"
#include "platform/uuid.h"

namespace solvane {

namespace {

// The command notification as the bus signal that carries it, sent from the app's object.
platform::WakeSignal commandSignal() {
  platform::BusSignalName name = platform::busSignalName(VelkInfo::commandNotification);
  return {.objectPath = std::string(VelkInfo::busObjectPath),
          .interface = std::move(name.interface),
          .member = std::move(name.member)};
}

platform::FolderWatch watchReplies(const Mailbox& mailbox) {
  try {
    mailbox.makeFolders();
  } catch (...) {
    // A refused or unwritable mailbox: takeReply finds nothing there either way.
  }
  return platform::FolderWatch(mailbox.outbox(), ".json");
}

}  // namespace

ActionResult VelkClient::send(const std::string& name, const JSONValue::Object& arguments) const {
  VelkCommand command;
  try {
    command = {platform::newUUIDString(), name, arguments, currentDate()};
    mailbox.send(command);
  } catch (...) {
    rethrowAsActionError("Solvane could not write the command into " + mailbox.inbox().string());
  }

  // The app that serves this mailbox holds its claim; any other app quits at its start.
  bool started = true;
  try {
    if (!app->isServing(mailbox.lockURL())) {
      started = app->start({.toolPath = toolPath,
                            .program = std::string(VelkInfo::appName),
                            .desktopID = std::string(VelkInfo::appID)});
    }
  } catch (...) {
    rethrowAsActionError("Could not open the Solvane app");
  }
  if (!started) throw ActionError("Could not open the Solvane app. Is it installed?");
  try {
    app->wake(commandSignal());
  } catch (...) {
    rethrowAsActionError("Solvane could not wake the app");
  }

  // Watched from before the first look, so a reply written after it wakes the wait below. Without a
  // watch (no outbox to be had, no inotify) the wait is the plain poll.
  platform::FolderWatch replies = watchReplies(mailbox);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<VelkReply> reply = mailbox.takeReply(command.id)) {
      if (!reply->ok) throw ActionError(reply->text);
      return ActionResult(reply->text);
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    replies.wait(std::min(pollInterval, left));
  }
  throw ActionError("Solvane app did not respond. Open Solvane from the application menu and try again.");
}

}  // namespace solvane
