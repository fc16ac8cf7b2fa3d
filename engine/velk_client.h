// VelkClient: forwards one agent action to the running Solvane app through the mailbox and waits for
// its answer. The tool's agent actions and the desktop actions use it; the app's engine answers.
// It writes the command, makes sure the app runs (starting it when no app holds the mailbox's claim),
// wakes it with the command signal and polls for the reply; a reply file arriving in the outbox ends
// a poll's wait at once. It reaches the app only through the AppControl it is given.
//
// A plain value: it keeps nothing between calls and holds no lock, so several clients may send at
// once, each waiting only for its own reply file. send blocks its caller while it polls.
#ifndef SOLVANE_ENGINE_VELK_CLIENT_H_
#define SOLVANE_ENGINE_VELK_CLIENT_H_

#include <chrono>
#include <optional>
#include <string>

#include "core/agent_action.h"
#include "core/json_value.h"
#include "engine/mailbox.h"
#include "platform/app_control.h"

namespace solvane {

struct VelkClient {
  // The app drops command files older than this (and a margin) unread.
  static constexpr std::chrono::milliseconds defaultTimeout{Mailbox::requesterWait};
  // How often send looks for the reply when no arrival wakes it sooner.
  static constexpr std::chrono::milliseconds defaultPollInterval{150};

  Mailbox mailbox;
  std::chrono::milliseconds timeout = defaultTimeout;  // how long send waits for a reply
  std::chrono::milliseconds pollInterval = defaultPollInterval;
  // Where this program lies, for finding the bundle to start the app from; none means the running
  // executable.
  std::optional<std::string> toolPath;
  platform::AppControl* app;

  VelkClient(Mailbox mailbox, std::chrono::milliseconds timeout,
             platform::AppControl& app = platform::defaultAppControl())
      : mailbox(std::move(mailbox)), timeout(timeout), app(&app) {}

  // Sends the command and returns the reply's text (no data). Throws ActionError: MailboxRefused for
  // a mailbox that is not this user's alone, "Solvane could not write the command into <inbox>:
  // <reason>." when it cannot be written, "Could not open the Solvane app. Is it installed?" when the
  // app is not running and cannot be started, the engine's message when the reply says ok false,
  // and "Solvane app did not respond. ..." when no reply decodes before the time-out.
  ActionResult send(const std::string& name, const JSONValue::Object& arguments) const;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_VELK_CLIENT_H_
