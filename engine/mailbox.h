// Mailbox: the file channel between the running app and whoever asks it to act (the tool's MCP server
// and single-action mode, the App Intents). A requester drops a command into "inbox" and waits for a
// reply of the same name in "outbox"; the engine takes commands and writes replies on each tick, and
// rewrites "state.json" beside them whenever its state changes.
//
// Every file is written whole and atomically, so a reader sees either no file or all of it. The
// mailbox is a command channel into the app: its folders are created 0700 and its files 0600, so no
// other user can drop a command or read the state. No locks, no threads: callers block on file I/O.
#ifndef SOLVANE_ENGINE_MAILBOX_H_
#define SOLVANE_ENGINE_MAILBOX_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/json_value.h"
#include "engine/keep_awake.h"

namespace solvane {

// One request to the app. The id is a canonical upper-case UUID and also the file name.
struct VelkCommand {
  std::string id;
  std::string name;             // an action name such as "keep_awake", or "ping"
  JSONValue::Object arguments;  // the agent's raw arguments; empty for actions without any
  Date sent;

  friend bool operator==(const VelkCommand&, const VelkCommand&) = default;
};

// The answer to one command; text is the result sentence, or the error message when ok is false.
struct VelkReply {
  std::string id;
  bool ok = false;
  std::string text;

  friend bool operator==(const VelkReply&, const VelkReply&) = default;
};

struct Mailbox {
  // The mailbox folder; it need not exist yet. Nothing is touched on disk until a write.
  std::filesystem::path base;

  // ORVENT_HOME when set and not empty (a relative value is taken against the working folder),
  // else the data folder + the app identifier. Not created here.
  static std::filesystem::path defaultBase();

  std::filesystem::path inbox() const { return base / "inbox"; }
  std::filesystem::path outbox() const { return base / "outbox"; }
  std::filesystem::path stateURL() const { return base / "state.json"; }

  // Creates the parent folder and writes the value's mailbox JSON atomically. Throws
  // std::filesystem::filesystem_error, or MailboxEncodeError for a value that cannot be written.
  void write(const VelkCommand& command, const std::filesystem::path& to) const;
  void write(const VelkReply& reply, const std::filesystem::path& to) const;
  void write(const AwakeState& state, const std::filesystem::path& to) const;

  // Writes inbox/<id>.json; failures are thrown.
  void send(const VelkCommand& command) const;
  // Reads and deletes every command file; returns those sent less than 120 seconds before now (or
  // after it), oldest first. Never throws; a stale or broken file is deleted without a reply.
  std::vector<VelkCommand> takeCommands(Date now) const;
  // Writes outbox/<id>.json; failures are ignored.
  void reply(const VelkReply& reply) const noexcept;
  // Reads, decodes and deletes outbox/<id>.json; a reply that does not decode stays where it is.
  std::optional<VelkReply> takeReply(std::string_view id) const noexcept;

  // None when state.json is missing, unreadable or does not decode.
  std::optional<AwakeState> loadState() const noexcept;
  // Failures are ignored.
  void saveState(const AwakeState& state) const noexcept;

  friend bool operator==(const Mailbox&, const Mailbox&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_MAILBOX_H_
