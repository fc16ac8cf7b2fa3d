// PowerExecutor: how the engine puts the machine to sleep or shuts it down when a session or a
// schedule says so. The engine receives one when it is created, so a recording executor can stand in;
// SystemPowerExecutor runs the system's own programs and also serves the warning panel's immediate
// sleep and shutdown buttons.
#ifndef SOLVANE_ENGINE_POWER_EXECUTOR_H_
#define SOLVANE_ENGINE_POWER_EXECUTOR_H_

#include <string>
#include <vector>

#include "engine/keep_awake.h"

namespace solvane {

class PowerExecutor {
 public:
  virtual ~PowerExecutor() = default;
  // Carries out `action` now and returns when it is done; throws when it failed.
  virtual void perform(PowerAction action) = 0;
};

// With ORVENT_DRY_RUN=1 in the environment nothing is run: one log line says what would have been
// done. Otherwise sleep and shutdown run `systemctl suspend` / `systemctl poweroff` and block until
// the program has exited. A program that cannot be started throws std::system_error; one that exits
// with a status other than 0 throws ActionError "<path> failed (<status>).".
class SystemPowerExecutor : public PowerExecutor {
 public:
  // `systemctl` is the program's full path; tests put a stand-in there.
  explicit SystemPowerExecutor(std::string systemctl = "/usr/bin/systemctl");

  void perform(PowerAction action) override;

 private:
  void run(const std::string& program, const std::vector<std::string>& arguments) const;

  std::string systemctl_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_POWER_EXECUTOR_H_
