#include "platform/display/display_probe.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include "platform/user_folders.h"

namespace solvane::platform {

namespace {

bool xServerAnswers(const std::string& name) {
  // xcb hands back a connection object even when it failed, to be freed all the same.
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool compositorAnswers(const std::string& name) {
  wl_display* display = wl_display_connect(name.c_str());
  if (display == nullptr) return false;
  wl_display_disconnect(display);
  return true;
}

std::optional<std::string> set(const char* name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> missingDisplay() {
  if (set("WAYLAND_SOCKET")) return std::nullopt;
  const std::optional<std::string> x = set("DISPLAY");
  const std::optional<std::string> wayland = set("WAYLAND_DISPLAY");
  if (!x && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  // The compositor first: connecting to an X server may start Xwayland on demand.
  if (wayland && compositorAnswers(*wayland)) return std::nullopt;
  if (x && xServerAnswers(*x)) return std::nullopt;
  if (x && wayland)
    return "neither the X display " + *x + " nor the Wayland display " + *wayland + " answers";
  if (x) return "the X display " + *x + " does not answer";
  return "the Wayland display " + *wayland + " does not answer";
}

}  // namespace solvane::platform
