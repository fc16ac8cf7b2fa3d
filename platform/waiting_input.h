// Reading what another program hands us on a descriptor (a hook's event on standard input) without
// ever waiting on it longer than we may: a hook that blocked would stall the agent that runs it.
#ifndef SOLVANE_PLATFORM_WAITING_INPUT_H_
#define SOLVANE_PLATFORM_WAITING_INPUT_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace solvane::platform {

// The bytes on `fd` up to its end, at most `maxBytes` (more is cut off), read for at most `wait`; what
// came by then. Nothing from a terminal, which would wait on a person.
std::string readWaitingInput(int fd, std::chrono::milliseconds wait, std::size_t maxBytes);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_WAITING_INPUT_H_
