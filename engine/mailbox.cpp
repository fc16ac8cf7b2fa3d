#include "engine/mailbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane {

namespace fs = std::filesystem;
using platform::FolderLink;
using platform::MissingFolder;
using platform::PathProblem;
using platform::UntrustedPath;

namespace {

constexpr platform::AtomicWriteMode kFileMode{.newFile = 0600, .keepTargetMode = false};
// Commands and replies live for seconds; a flood of them must not wait for the disk once per file.
constexpr platform::AtomicWriteMode kPassingFileMode{
    .newFile = 0600, .keepTargetMode = false, .durable = false};

// A command sent this long ago has lost its meaning: it is dropped unanswered.
constexpr std::chrono::seconds kCommandLifetime{120};
// A command file written this long ago has nobody waiting for it: its requester, which started the app
// and woke it after writing, has given up. The file's time is the kernel's, so this is counted on the
// file clock, not on the caller's `now`.
constexpr std::chrono::seconds kUnwaitedAge = Mailbox::requesterWait + std::chrono::seconds(5);

fs::file_time_type unwaitedBefore() { return fs::file_time_type::clock::now() - kUnwaitedAge; }

// When the file itself was last written: a link's own time, not its target's.
std::optional<fs::file_time_type> writtenAt(const fs::path& file) {
  struct stat info{};
  if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
  const auto since =
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since)));
}

bool writtenBefore(const fs::path& file, fs::file_time_type cutoff) {
  const std::optional<fs::file_time_type> written = writtenAt(file);
  return written && *written < cutoff;
}

// Another copy of the app that finds the claim taken waits this long before it gives up, so that a
// requester asking whether the claim is held at that very moment is not taken for a running app.
constexpr std::chrono::milliseconds kClaimPatience{1000};

// Runs `body`; a path that is not ours alone becomes the mailbox's refusal.
template <class Body>
auto refusingUntrusted(Body&& body) {
  try {
    return body();
  } catch (const UntrustedPath& untrusted) {
    throw MailboxRefused(refusalSentence(untrusted));
  }
}

// The folder (any link to it followed) and, when given, the inbox or outbox inside it (never a link).
// False when one is missing and not created.
bool secureFolders(const Mailbox& mailbox, const fs::path* inside, MissingFolder missing) {
  if (!platform::securePrivateFolder(mailbox.base, FolderLink::follow, missing)) return false;
  return inside == nullptr || platform::securePrivateFolder(*inside, FolderLink::refuse, missing);
}

void writeEncoded(const std::string& bytes, const fs::path& to, platform::AtomicWriteMode mode) {
  refusingUntrusted([&] {
    return platform::securePrivateFolder(to.parent_path(), FolderLink::follow, MissingFolder::create);
  });
  platform::writeFileAtomically(to, bytes, mode);
}

// The id becomes a file name inside inbox or outbox; one holding a slash would reach outside them.
fs::path fileNamed(const fs::path& folder, std::string_view id) {
  if (id.find('/') != std::string_view::npos || id.find('\0') != std::string_view::npos) {
    throw fs::filesystem_error("command id is not a file name", folder,
                               std::make_error_code(std::errc::invalid_argument));
  }
  return folder / (std::string(id) + ".json");
}

// The form of id every requester gives its commands: a UUID in hexadecimal groups 8-4-4-4-12.
bool isRequesterID(std::string_view id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

// The bytes of a mailbox file; none when it is missing or broken (a link, not a regular file, too
// large, another user's, writable by others, unreadable).
std::optional<std::string> readIfSound(const fs::path& file) {
  try {
    return platform::readPrivateFile(file, Mailbox::maxFileBytes);
  } catch (const UntrustedPath&) {
  } catch (const fs::filesystem_error&) {
  }
  return std::nullopt;
}

}  // namespace

std::string refusalSentence(const UntrustedPath& untrusted) {
  std::string why;
  switch (untrusted.problem()) {
    case PathProblem::otherOwner:
      why = "it belongs to another user";
      break;
    case PathProblem::othersCanWrite:
      why = "other users can write to it";
      break;
    case PathProblem::link:
      why = "it is a symbolic link";
      break;
    case PathProblem::notRegularFile:
      why = "it is not a regular file";
      break;
    case PathProblem::tooLarge:
      why = "it is larger than 1 MiB";
      break;
  }
  return "Solvane will not use " + untrusted.path().string() + ": " + why + ".";
}

fs::path Mailbox::defaultBase() {
  if (auto home = platform::environment("ORVENT_HOME"); home && !home->empty()) {
    return fs::absolute(fs::path(*home));
  }
  return fs::path(platform::dataHome()) / std::string(VelkInfo::appID);
}

void Mailbox::write(const VelkCommand& command, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(command), to, kPassingFileMode);
}

void Mailbox::write(const VelkReply& reply, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(reply), to, kPassingFileMode);
}

void Mailbox::write(const AwakeState& state, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(state), to, kFileMode);
}

void Mailbox::send(const VelkCommand& command) const {
  const fs::path folder = inbox();
  refusingUntrusted([&] { return secureFolders(*this, &folder, MissingFolder::create); });
  write(command, fileNamed(folder, command.id));
}

namespace {

// The command files in `folder`, oldest first, after deleting those written before `cutoff`.
Mailbox::Backlog listOldestFirst(const fs::path& folder, fs::file_time_type cutoff) {
  // Oldest files first: the file's time stands for its command's, which is only known once read.
  struct Waiting {
    fs::file_time_type written;
    fs::path file;
  };
  std::vector<Waiting> waiting;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    fs::path file = it->path();
    if (file.extension() != ".json") continue;  // also skips writes in progress
    // A folder cannot be a command nor be removed like one: answering it would repeat every tick.
    std::error_code kind;
    if (it->symlink_status(kind).type() == fs::file_type::directory) continue;
    // A file gone meanwhile sorts first and its removal below does nothing.
    const fs::file_time_type written = writtenAt(file).value_or(fs::file_time_type::min());
    waiting.push_back({written, std::move(file)});
  }
  std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
    return a.written != b.written ? a.written < b.written : a.file < b.file;
  });
  Mailbox::Backlog backlog;
  for (Waiting& one : waiting) {
    if (one.written < cutoff) {
      std::error_code ignored;
      fs::remove(one.file, ignored);
    } else {
      backlog.files.push_back(std::move(one.file));
    }
  }
  return backlog;
}

}  // namespace

Mailbox::CommandBatch Mailbox::takeCommands(Date now, Backlog* backlog) const {
  CommandBatch batch;
  const fs::path folder = inbox();
  try {
    if (!secureFolders(*this, &folder, MissingFolder::leave)) return batch;
  } catch (const std::exception&) {
    return batch;  // refused or unreadable: nothing is taken from it
  }

  Backlog listed;
  Backlog& files = backlog ? *backlog : listed;
  const bool listedBefore = files.next < files.files.size();
  const fs::file_time_type cutoff = unwaitedBefore();
  if (!listedBefore) files = listOldestFirst(folder, cutoff);
  const size_t end = std::min(files.files.size(), files.next + commandBatch);
  // Commands may have arrived since an earlier listing: the next take lists again to find them.
  batch.moreWaiting = end < files.files.size() || listedBefore;

  for (; files.next < end; ++files.next) {
    const fs::path& file = files.files[files.next];
    std::error_code ignored;
    // A backlog worked off for longer than anyone waits: what is left of it is as unwaited as the rest.
    if (listedBefore && writtenBefore(file, cutoff)) {
      fs::remove(file, ignored);
      continue;
    }
    std::optional<std::string> bytes;
    bool gone = false;
    try {
      bytes = platform::readPrivateFile(file, maxFileBytes);
      gone = !bytes;
    } catch (const std::exception&) {
      // Broken: answered below like a file that does not decode.
    }
    std::optional<VelkCommand> command;
    if (bytes) command = mailbox_coder::decode<VelkCommand>(*bytes);
    if (command) {
      if (timeBetween(command->sent, now) < kCommandLifetime) batch.commands.push_back(std::move(*command));
    } else if (!gone && isRequesterID(file.stem().string())) {
      batch.unreadable.push_back(file.stem().string());
    }
    fs::remove(file, ignored);
  }
  std::stable_sort(batch.commands.begin(), batch.commands.end(),
                   [](const VelkCommand& a, const VelkCommand& b) { return a.sent < b.sent; });
  return batch;
}

void Mailbox::reply(const VelkReply& reply) const {
  const fs::path folder = outbox();
  refusingUntrusted([&] { return secureFolders(*this, &folder, MissingFolder::create); });
  write(reply, fileNamed(folder, reply.id));
}

void Mailbox::makeFolders() const {
  const fs::path in = inbox();
  const fs::path out = outbox();
  refusingUntrusted([&] {
    return secureFolders(*this, &in, MissingFolder::create) &&
           secureFolders(*this, &out, MissingFolder::create);
  });
}

std::optional<VelkReply> Mailbox::takeReply(std::string_view id) const noexcept {
  try {
    const fs::path folder = outbox();
    if (!secureFolders(*this, &folder, MissingFolder::leave)) return std::nullopt;
    fs::path file = fileNamed(folder, id);
    std::optional<std::string> bytes = readIfSound(file);
    if (!bytes) return std::nullopt;
    auto reply = mailbox_coder::decode<VelkReply>(*bytes);
    if (!reply) return std::nullopt;
    std::error_code ignored;
    fs::remove(file, ignored);
    return reply;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<AwakeState> Mailbox::readState() const {
  std::optional<std::string> bytes;
  try {
    if (!secureFolders(*this, nullptr, MissingFolder::leave)) return std::nullopt;
    bytes = platform::readPrivateFile(stateURL(), maxFileBytes);
  } catch (const UntrustedPath& untrusted) {
    // A link, a FIFO or a huge file is merely broken: the app replaces it on its next write. A
    // state file someone else owns or can write may have been planted.
    const PathProblem problem = untrusted.problem();
    if (problem == PathProblem::otherOwner || problem == PathProblem::othersCanWrite ||
        untrusted.path() != stateURL()) {
      throw MailboxRefused(refusalSentence(untrusted));
    }
    return std::nullopt;
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  return mailbox_coder::decode<AwakeState>(*bytes);
}

std::optional<AwakeState> Mailbox::loadState() const noexcept {
  try {
    return readState();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void Mailbox::saveState(const AwakeState& state) const { write(state, stateURL()); }

void Mailbox::verify() const {
  const fs::path in = inbox();
  const fs::path out = outbox();
  refusingUntrusted([&] {
    if (!platform::securePrivateFolder(base, FolderLink::follow, MissingFolder::leave)) return;
    platform::securePrivateFolder(in, FolderLink::refuse, MissingFolder::leave);
    platform::securePrivateFolder(out, FolderLink::refuse, MissingFolder::leave);
  });
  readState();
}

std::optional<platform::FileLock> Mailbox::claimForApp() const {
  refusingUntrusted([&] { return secureFolders(*this, nullptr, MissingFolder::create); });
  return platform::FileLock::tryTake(lockURL(), kClaimPatience);
}

bool Mailbox::appIsServing() const noexcept { return platform::FileLock::isHeld(lockURL()); }

void Mailbox::removeStaleTemporaryFiles() const noexcept {
  try {
    if (!secureFolders(*this, nullptr, MissingFolder::leave)) return;
    platform::removeStaleTemporaryFiles(base);
    for (const fs::path& folder : {inbox(), outbox()}) {
      if (platform::securePrivateFolder(folder, FolderLink::refuse, MissingFolder::leave)) {
        platform::removeStaleTemporaryFiles(folder);
      }
    }
  } catch (const std::exception&) {
  }
}

void Mailbox::removeUncollectedReplies() const noexcept {
  try {
    const fs::path folder = outbox();
    if (!secureFolders(*this, &folder, MissingFolder::leave)) return;
    // File times, so the age does not depend on any clock of the writer's.
    const fs::file_time_type oldest = fs::file_time_type::clock::now() - replyLifetime;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code ignored;
      if (it->path().extension() != ".json" || !it->is_regular_file(ignored)) continue;
      const fs::file_time_type written = fs::last_write_time(it->path(), ignored);
      if (!ignored && written < oldest) fs::remove(it->path(), ignored);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace solvane
