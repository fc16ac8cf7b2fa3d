#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/user_folders.h"

namespace solvane::platform {

namespace {

// Arrivals, and the folder itself going away. Links are not followed: the mailbox refuses them.
constexpr uint32_t kEvents = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                             IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool switchedOff() {
  std::optional<std::string> value = environment("SOLVANE_INOTIFY");
  return value && *value == "0";
}

}  // namespace

FolderWatch::FolderWatch(std::filesystem::path folder, std::string suffix)
    : folder_(std::move(folder)), suffix_(std::move(suffix)) {
  if (switchedOff()) return;
  inotify_ = FileDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  watchAgain();
}

bool FolderWatch::watchAgain() {
  if (!inotify_.valid()) return false;
  if (watch_ < 0) watch_ = inotify_add_watch(inotify_.get(), folder_.c_str(), kEvents);
  return watch_ >= 0;
}

bool FolderWatch::drain() {
  if (!inotify_.valid()) return false;
  bool arrived = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (const char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      // Events were lost: one of them may have been an arrival.
      if (event->mask & IN_Q_OVERFLOW) arrived = true;
      if (event->wd != watch_ || watch_ < 0) continue;
      if (event->mask & IN_IGNORED) {
        watch_ = -1;
      } else if (event->mask & IN_MOVE_SELF) {
        // The watch would follow the folder to its new name; arrivals belong to the old name.
        inotify_rm_watch(inotify_.get(), watch_);
        watch_ = -1;
      } else if ((event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) && event->len > 0) {
        const std::string_view name(event->name);  // null-padded to len
        arrived = arrived || name.ends_with(suffix_);
      }
    }
  }
  return arrived;
}

bool FolderWatch::wait(std::chrono::milliseconds timeout) {
  if (!watchAgain()) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{.fd = inotify_.get(), .events = POLLIN, .revents = 0};
    const int count = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      std::this_thread::sleep_until(deadline);
      return false;
    }
    if (count == 0) return false;
    if (drain()) return true;
    if (!watching()) return false;
  }
}

}  // namespace solvane::platform
