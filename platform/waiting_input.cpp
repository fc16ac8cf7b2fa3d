#include "platform/waiting_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace solvane::platform {

std::string readWaitingInput(int fd, std::chrono::milliseconds wait, std::size_t maxBytes) {
  std::string bytes;
  if (fd < 0 || ::isatty(fd)) return bytes;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char buffer[16384];
  while (bytes.size() < maxBytes) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (bytes.size() > maxBytes) bytes.resize(maxBytes);
  return bytes;
}

}  // namespace solvane::platform
