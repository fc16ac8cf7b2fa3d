// Mailbox: the file channel between the running app and whoever asks it to act (the tool's MCP server
// and single-action mode, the desktop actions). A requester drops a command into "inbox" and waits for a
// reply of the same name in "outbox"; the engine takes commands and writes replies on each tick, and
// rewrites "state.json" beside them whenever its state changes.
//
// Every file is written whole and atomically, so a reader sees either no file or all of it. The
// mailbox is a command channel into the app: its folders are created 0700 and its files 0600, so no
// other user can drop a command or read the state, and a folder, inbox, outbox or state file that
// belongs to another user or that others can write is refused (our own folders with wider modes
// are tightened to 0700). Files are read without following links, without waiting on a FIFO and up to
// 1 MiB; anything else is a broken file. The running app claims the mailbox with a lock file beside
// the folders. No threads: callers block on file I/O.
#ifndef SOLVANE_ENGINE_MAILBOX_H_
#define SOLVANE_ENGINE_MAILBOX_H_

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/action_error.h"
#include "core/date.h"
#include "engine/keep_awake.h"
#include "engine/velk_messages.h"
#include "platform/file_lock.h"

namespace solvane {

namespace platform {
class UntrustedPath;
}

// The mailbox folder, inbox, outbox or state file is not this user's alone; the message names it and
// says why, e.g. "Solvane will not use /srv/box: it belongs to another user."
class MailboxRefused : public ActionError {
 public:
  using ActionError::ActionError;
};

// "Solvane will not use <path>: it belongs to another user.": why a file or folder of the app's
// (read up to Mailbox::maxFileBytes) is not used.
std::string refusalSentence(const platform::UntrustedPath& untrusted);

struct Mailbox {
  // The largest command, reply or state file that is read; a larger one is broken.
  static constexpr std::size_t maxFileBytes = 1 << 20;
  // The most command files one take handles; the rest wait for the next, so the event loop turns
  // often while a flood is worked off.
  static constexpr std::size_t commandBatch = 128;
  // How long a requester waits for the reply to its command. A command file written longer ago than
  // that, and a margin, has nobody waiting for it.
  static constexpr std::chrono::seconds requesterWait{10};

  // The mailbox folder; it need not exist yet. Nothing is touched on disk until a write.
  std::filesystem::path base;

  // ORVENT_HOME when set and not empty (a relative value is taken against the working folder),
  // else the data folder + the app identifier. Not created here.
  static std::filesystem::path defaultBase();

  std::filesystem::path inbox() const { return base / "inbox"; }
  std::filesystem::path outbox() const { return base / "outbox"; }
  std::filesystem::path stateURL() const { return base / "state.json"; }
  std::filesystem::path lockURL() const { return base / "app.lock"; }

  // Creates the parent folder and writes the value's mailbox JSON atomically. Throws
  // std::filesystem::filesystem_error, MailboxRefused for a parent folder that is not this user's
  // alone, or MailboxEncodeError for a value that cannot be written.
  void write(const VelkCommand& command, const std::filesystem::path& to) const;
  void write(const VelkReply& reply, const std::filesystem::path& to) const;
  void write(const AwakeState& state, const std::filesystem::path& to) const;

  // Writes inbox/<id>.json; failures are thrown (MailboxRefused for a mailbox that is refused).
  void send(const VelkCommand& command) const;

  struct CommandBatch {
    // Sent less than 120 seconds before now (or after it), oldest first.
    std::vector<VelkCommand> commands;
    // The ids of command files that could not be read or decoded, named as a requester names them
    // (a canonical UUID): they are owed a failed reply rather than silence.
    std::vector<std::string> unreadable;
    // Command files beyond this batch wait for the next take.
    bool moreWaiting = false;
  };
  // The command files listed by one take and not yet taken, oldest first; the taker keeps it
  // between takes so that a flood is listed once rather than once per batch. Commands that arrive
  // meanwhile wait until it is worked off: they are newer than all of it.
  struct Backlog {
    std::vector<std::filesystem::path> files;
    std::size_t next = 0;  // the first file not yet taken
  };
  // Reads and deletes up to commandBatch command files, the oldest files first: from `backlog` while
  // it lasts, else from a new listing (which refills a given backlog). Files written so long ago that
  // nobody waits for them any more are first deleted unread, all of them, so a flood left in the inbox
  // never holds up a command somebody waits for. Never throws; a stale or broken file is deleted, and
  // a refused inbox gives an empty batch.
  CommandBatch takeCommands(Date now, Backlog* backlog = nullptr) const;
  // Writes outbox/<id>.json; failures are thrown like send's.
  void reply(const VelkReply& reply) const;
  // Creates the inbox and the outbox ahead of their first file, so the app and a requester can watch
  // them; throws like send.
  void makeFolders() const;
  // Reads, decodes and deletes outbox/<id>.json; a reply that does not decode stays where it is.
  std::optional<VelkReply> takeReply(std::string_view id) const noexcept;

  // None when state.json is missing, unreadable, broken or does not decode. Throws MailboxRefused
  // when the folder or the state file is not this user's alone.
  std::optional<AwakeState> readState() const;
  // The same, with a refusal as none.
  std::optional<AwakeState> loadState() const noexcept;
  // Writes state.json; failures are thrown like write's.
  void saveState(const AwakeState& state) const;

  // Looks at whatever of the folder, inbox, outbox and state file exists, tightening our own folders;
  // throws MailboxRefused for the first that is not this user's alone. Creates nothing.
  void verify() const;
  // The app's claim on this mailbox, held for the life of the returned lock; none when another app
  // holds it. Creates the folder. Throws MailboxRefused or std::filesystem::filesystem_error.
  std::optional<platform::FileLock> claimForApp() const;
  // Whether an app holds the claim, that is, runs and answers this mailbox.
  bool appIsServing() const noexcept;
  // Removes the temporary files of writers (app or tool) that died in the middle of a write.
  void removeStaleTemporaryFiles() const noexcept;
  // How long a reply waits in the outbox for its requester, far beyond the requester's own wait.
  static constexpr std::chrono::seconds replyLifetime{60};
  // Removes the replies written longer than replyLifetime ago: their requester was killed or gave up,
  // and nobody else collects them. Never throws; a refused outbox is left alone.
  void removeUncollectedReplies() const noexcept;

  friend bool operator==(const Mailbox&, const Mailbox&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_MAILBOX_H_
