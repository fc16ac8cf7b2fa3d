#include "engine/mailbox.h"

#include <algorithm>
#include <system_error>

#include "core/file_io.h"
#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/user_folders.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// The mailbox is a command channel into the app: nobody but its user may list, read or write it.
constexpr mode_t kFolderMode = 0700;
constexpr AtomicWriteMode kFileMode{.newFile = 0600, .keepTargetMode = false};

constexpr double kCommandLifetimeSeconds = 120;

void writeEncoded(const std::string& bytes, const fs::path& to) {
  createFolders(to.parent_path(), kFolderMode);
  writeFileAtomically(to, bytes, kFileMode);
}

// The id becomes a file name inside inbox or outbox; one holding a slash would reach outside them.
fs::path fileNamed(const fs::path& folder, std::string_view id) {
  if (id.find('/') != std::string_view::npos || id.find('\0') != std::string_view::npos) {
    throw fs::filesystem_error("command id is not a file name", folder,
                               std::make_error_code(std::errc::invalid_argument));
  }
  return folder / (std::string(id) + ".json");
}

}  // namespace

fs::path Mailbox::defaultBase() {
  if (auto home = platform::environment("ORVENT_HOME"); home && !home->empty()) {
    return fs::absolute(fs::path(*home));
  }
  return fs::path(platform::dataHome()) / std::string(VelkInfo::appID);
}

void Mailbox::write(const VelkCommand& command, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(command), to);
}

void Mailbox::write(const VelkReply& reply, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(reply), to);
}

void Mailbox::write(const AwakeState& state, const fs::path& to) const {
  writeEncoded(mailbox_coder::encode(state), to);
}

void Mailbox::send(const VelkCommand& command) const { write(command, fileNamed(inbox(), command.id)); }

std::vector<VelkCommand> Mailbox::takeCommands(Date now) const {
  std::vector<VelkCommand> taken;
  std::error_code error;
  for (fs::directory_iterator it(inbox(), error), end; !error && it != end; it.increment(error)) {
    const fs::path file = it->path();
    if (file.extension() != ".json") continue;  // also skips writes in progress
    try {
      auto command = mailbox_coder::decode<VelkCommand>(readWholeFile(file));
      if (command && secondsBetween(command->sent, now) < kCommandLifetimeSeconds) {
        taken.push_back(std::move(*command));
      }
    } catch (const std::exception&) {
      // Unreadable: deleted below like any other file that was not taken.
    }
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const VelkCommand& a, const VelkCommand& b) { return a.sent < b.sent; });
  return taken;
}

void Mailbox::reply(const VelkReply& reply) const noexcept {
  try {
    write(reply, fileNamed(outbox(), reply.id));
  } catch (const std::exception&) {
  }
}

std::optional<VelkReply> Mailbox::takeReply(std::string_view id) const noexcept {
  try {
    fs::path file = fileNamed(outbox(), id);
    auto reply = mailbox_coder::decode<VelkReply>(readWholeFile(file));
    if (!reply) return std::nullopt;
    std::error_code ignored;
    fs::remove(file, ignored);
    return reply;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<AwakeState> Mailbox::loadState() const noexcept {
  try {
    return mailbox_coder::decode<AwakeState>(readWholeFile(stateURL()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void Mailbox::saveState(const AwakeState& state) const noexcept {
  try {
    write(state, stateURL());
  } catch (const std::exception&) {
  }
}

}  // namespace solvane
