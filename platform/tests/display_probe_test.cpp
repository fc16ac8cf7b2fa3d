// The display probe against what a session may hand the app: no display at all, names of displays
// that are gone, a real X server (Xvfb) and a socket standing in for a Wayland compositor.
#include "platform/display/display_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

// A listening socket at `path`: all a Wayland client needs to connect.
FileDescriptor listeningSocket(const std::string& path) {
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket.get(), 1) != 0) {
    ADD_FAILURE() << "cannot listen on " << path;
  }
  return socket;
}

TEST(DisplayProbeTest, SaysWhatIsMissingOrNothingWhenADisplayAnswers) {
  test_support::ScratchFolder folder;
  const std::string compositor = (folder.path() / "wayland-test").string();
  const std::string gone = (folder.path() / "wayland-gone").string();
  FileDescriptor listening = listeningSocket(compositor);
  // -displayfd picks a free display number and prints it once the server takes connections. Each probe
  // connects and leaves; without -noreset the server resets when its last client goes, and refuses the
  // next probe while it does.
  test_support::ChildProcess xvfb({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, {},
                                  true);
  const std::string xServer = ":" + xvfb.firstLine();
  const std::string noXServer = ":4242";

  struct Row {
    const char* display;
    const char* wayland;
    std::optional<std::string> missing;
  };
  const Row rows[] = {
      {.display = nullptr, .wayland = nullptr, .missing = "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {.display = "", .wayland = "", .missing = "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {.display = noXServer.c_str(), .wayland = nullptr, .missing = "the X display :4242 does not answer"},
      {.display = nullptr,
       .wayland = gone.c_str(),
       .missing = "the Wayland display " + gone + " does not answer"},
      {.display = noXServer.c_str(),
       .wayland = gone.c_str(),
       .missing = "neither the X display :4242 nor the Wayland display " + gone + " answers"},
      {.display = xServer.c_str(), .wayland = nullptr, .missing = std::nullopt},
      {.display = xServer.c_str(), .wayland = gone.c_str(), .missing = std::nullopt},
      {.display = noXServer.c_str(), .wayland = compositor.c_str(), .missing = std::nullopt},
  };
  test_support::ScopedEnvironment socket("WAYLAND_SOCKET", nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("DISPLAY=") + (row.display ? row.display : "(unset)") +
                 " WAYLAND_DISPLAY=" + (row.wayland ? row.wayland : "(unset)"));
    test_support::ScopedEnvironment display("DISPLAY", row.display);
    test_support::ScopedEnvironment wayland("WAYLAND_DISPLAY", row.wayland);
    EXPECT_EQ(missingDisplay(), row.missing);
  }
}

TEST(DisplayProbeTest, AConnectionHandedDownCountsWithoutBeingUsedUp) {
  test_support::ScopedEnvironment display("DISPLAY", nullptr);
  test_support::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  test_support::ScopedEnvironment socket("WAYLAND_SOCKET", "7");
  EXPECT_EQ(missingDisplay(), std::nullopt);
  EXPECT_STREQ(getenv("WAYLAND_SOCKET"), "7");
}

}  // namespace
}  // namespace solvane::platform
