#include "platform/display/display_probe.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstdlib>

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

bool xembedTrayPresent() {
  const std::optional<std::string> x = set("DISPLAY");
  if (!x) return false;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(x->c_str(), &screen);
  bool present = false;
  if (xcb_connection_has_error(connection) == 0) {
    // The tray's manager owns the selection _NET_SYSTEM_TRAY_S<screen> (System Tray Protocol).
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_selection_owner_reply_t* owner =
          xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
      present = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
      free(owner);  // NOLINT: xcb replies are malloc'd
    }
    free(atom);  // NOLINT
  }
  xcb_disconnect(connection);
  return present;
}

}  // namespace solvane::platform
