// Whether a process is still there, and this process's own id. The awake-status answer counts the app
// as running when a null signal to the process the state file names succeeds (the engine records its
// own id there), and the mailbox's clean-up leaves the temporary files of writers that still run.
#ifndef SOLVANE_PLATFORM_PROCESS_SIGNAL_H_
#define SOLVANE_PLATFORM_PROCESS_SIGNAL_H_

#include <cstdint>

namespace solvane::platform {

// kill(pid, 0) == 0. Any refusal, lack of permission included, is false: a process of another user
// cannot be ours. Pids of 0 or less are false, since the signal would address a process group.
bool nullSignalSucceeds(int32_t pid);

// getpid().
int32_t ownProcessID();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_PROCESS_SIGNAL_H_
