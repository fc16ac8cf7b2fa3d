/*
 * Asks the kernel about process ids, sending no signal and keeping no state.
 */
#include "platform/process_signal.h"

#include <signal.h>
#include <unistd.h>

namespace solvane::platform {

bool nullSignalSucceeds(int32_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

int32_t ownProcessID() { return static_cast<int32_t>(::getpid()); }

}  // namespace solvane::platform
