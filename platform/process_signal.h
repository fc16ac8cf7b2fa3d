// Whether a process named in the state file is still there, and this process's own id. The mailbox
// client and the awake-status answer count the application as running only when a null signal to
// its recorded process succeeds; the engine records its own id for them.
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
