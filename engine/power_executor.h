// PowerExecutor: how the engine puts the machine to sleep or shuts it down when a session or a
// schedule says so. The engine receives one when it is created, so a recording executor can stand in;
// SystemPowerExecutor runs the system's own programs and also serves the warning panel's immediate
// sleep and shutdown buttons.
#ifndef SOLVANE_ENGINE_POWER_EXECUTOR_H_
#define SOLVANE_ENGINE_POWER_EXECUTOR_H_

#include <string>
#include <vector>

#include "engine/keep_awake.h"
#include "platform/session_shutdown.h"

namespace solvane {

class PowerExecutor {
 public:
  virtual ~PowerExecutor() = default;
  // Carries out `action` now and returns when it is done; throws when it failed.
  virtual void perform(PowerAction action) = 0;
};

// With ORVENT_DRY_RUN=1 in the environment nothing is run: one log line says what would have been
// done. Otherwise sleep runs `systemctl suspend` and blocks until the program has exited: a program
// that cannot be started throws std::system_error; one that exits with a status other than 0 throws
// ActionError "<path> failed (<status>).". Shutdown asks the desktop's session manager, so apps may
// save and object, else logind (platform/session_shutdown.h); a refusal throws ActionError with its
// sentence. A shutdown that a session manager took returns before the computer goes down.
class SystemPowerExecutor : public PowerExecutor {
 public:
  // `systemctl` is the program's full path and `buses` the buses a shutdown asks on; tests put
  // stand-ins there.
  explicit SystemPowerExecutor(std::string systemctl = "/usr/bin/systemctl",
                               platform::ShutdownBuses buses = {});

  void perform(PowerAction action) override;

 private:
  void run(const std::string& program, const std::vector<std::string>& arguments) const;

  std::string systemctl_;
  platform::ShutdownBuses buses_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_POWER_EXECUTOR_H_
