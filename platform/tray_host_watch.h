// Whether a tray shows StatusNotifierItems: the org.kde.StatusNotifierWatcher on the user's session
// bus (KDE, xfce4-panel, waybar, GNOME's AppIndicator extension) with at least one host registered.
// The watch follows the watcher coming and going (NameOwnerChanged) and hosts registering and leaving
// (StatusNotifierHostRegistered / Unregistered), so a panel started after the app, or an extension
// enabled later, still gets the icon. The bus is served on a thread of the watch's own; the callback
// runs there and the app hands it on to its main thread.
#ifndef SOLVANE_PLATFORM_TRAY_HOST_WATCH_H_
#define SOLVANE_PLATFORM_TRAY_HOST_WATCH_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace solvane::platform {

class TrayHostWatch {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{1000};

  // Asks once whether a host is there, then watches. `onChange` gets each change of the answer, on the
  // watch's thread, until the watch is destroyed. Null when there is no session bus (`busAddress`,
  // else DBUS_SESSION_BUS_ADDRESS, else the user's standard bus).
  static std::unique_ptr<TrayHostWatch> start(std::function<void(bool hostPresent)> onChange,
                                              std::optional<std::string> busAddress = std::nullopt,
                                              std::chrono::milliseconds timeout = kDefaultTimeout);

  // Stops the bus thread; no call of `onChange` is running or follows once this returns.
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  // The latest answer.
  bool hostPresent() const;

  struct State;

 private:
  explicit TrayHostWatch(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// Asks the session bus once: a StatusNotifierWatcher answers that a host is registered. False when
// there is no bus, no watcher, or no answer within `timeout`.
bool statusNotifierHostPresent(const std::optional<std::string>& busAddress = std::nullopt,
                               std::chrono::milliseconds timeout = TrayHostWatch::kDefaultTimeout);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_TRAY_HOST_WATCH_H_
