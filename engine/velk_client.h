// VelkClient: forwards one agent action to the running Solvane app through the mailbox and waits for
// its answer. The tool's agent actions and the desktop actions use it; the app's engine answers.
// It writes the command, makes sure the app runs (starting it when no app holds the mailbox's claim),
// wakes it with the command signal and polls for the reply.
//
// A plain value: it keeps nothing between calls and holds no lock, so several clients may send at
// once, each waiting only for its own reply file. send blocks its caller while it polls.
#ifndef SOLVANE_ENGINE_VELK_CLIENT_H_
#define SOLVANE_ENGINE_VELK_CLIENT_H_

#include <optional>
#include <string>

#include "core/agent_action.h"
#include "core/json_value.h"
#include "engine/mailbox.h"

namespace solvane {

struct VelkClient {
  Mailbox mailbox;
  double timeout = 10;  // seconds send waits for a reply
  // Where this program lies, for finding the bundle to start the app from; none means the running
  // executable.
  std::optional<std::string> toolPath;

  VelkClient(Mailbox mailbox, double timeout) : mailbox(std::move(mailbox)), timeout(timeout) {}

  // Sends the command and returns the reply's text (no data). Throws what writing the command
  // throws (MailboxRefused for a mailbox that is not this user's alone), ActionError when the app cannot be started, with the engine's message when the reply
  // says ok false, or "Solvane app did not respond. ..." when no reply decodes before the time-out.
  ActionResult send(const std::string& name, const JSONValue::Object& arguments) const;

  // Starts the app without waiting for it to come up: "<bundle>/Contents/MacOS/Solvane" when this
  // program lies inside a ".app" bundle, else the installed desktop entry of the app's identifier.
  // Throws ActionError "Could not open the Solvane app. Is it installed?" when neither starts.
  void launchApp() const;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_VELK_CLIENT_H_
