// Listens for one signal on the user's session bus: the app learns this way that the tool has dropped
// a command into the mailbox. The bus is served on a thread of the watch's own, so the callback runs
// on that thread; the app hands it on to its main thread. Without a session bus there is nothing to
// watch and the app relies on its timer alone.
#ifndef SOLVANE_PLATFORM_SESSION_SIGNAL_WATCH_H_
#define SOLVANE_PLATFORM_SESSION_SIGNAL_WATCH_H_

#include <functional>
#include <memory>
#include <string>

namespace solvane::platform {

class SessionSignalWatch {
 public:
  // Starts watching for `interface`.`member` from any sender and any object path on the session bus
  // (DBUS_SESSION_BUS_ADDRESS, else the user's standard session bus). Null when there is no bus.
  // `onSignal` is called on the watch's thread, once per signal, until the watch is destroyed.
  static std::unique_ptr<SessionSignalWatch> start(const std::string& interface, const std::string& member,
                                                   std::function<void()> onSignal);

  // Stops the bus thread; no call of `onSignal` is running or follows once this returns.
  ~SessionSignalWatch();
  SessionSignalWatch(const SessionSignalWatch&) = delete;
  SessionSignalWatch& operator=(const SessionSignalWatch&) = delete;

  struct State;

 private:
  explicit SessionSignalWatch(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_SESSION_SIGNAL_WATCH_H_
