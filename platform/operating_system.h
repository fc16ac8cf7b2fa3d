// The name and kernel of the running operating system, for the problem report that the About tab
// prepares: os-release's PRETTY_NAME and the kernel release uname gives.
#ifndef SOLVANE_PLATFORM_OPERATING_SYSTEM_H_
#define SOLVANE_PLATFORM_OPERATING_SYSTEM_H_

#include <optional>
#include <string>
#include <string_view>

namespace solvane::platform {

// The value of `key` in os-release text: KEY=value lines, the value bare or in single or double
// quotes, with backslash escapes inside double quotes. None when the key is absent.
std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key);

// PRETTY_NAME from <root>/etc/os-release, else <root>/usr/lib/os-release; "Linux" when neither
// names one, as os-release itself defines the default.
std::string operatingSystemName(const std::string& root = "/");

// The kernel's release ("6.1.0-18-amd64"); empty when uname fails.
std::string kernelRelease();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_OPERATING_SYSTEM_H_
