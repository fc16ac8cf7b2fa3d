// Fresh random identifiers in the canonical upper-case form ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"):
// the ids of keep-awake sessions and of mailbox commands, whose files are named after them.
#ifndef SOLVANE_PLATFORM_UUID_H_
#define SOLVANE_PLATFORM_UUID_H_

#include <string>

namespace solvane::platform {

// A version 4 UUID from the system's random source, hexadecimal digits in groups 8-4-4-4-12.
std::string newUUIDString();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_UUID_H_
