// Test support: folders with exact modes, and files and folders of another user, which only root can
// make (chown); tests that need another user's files skip where that is not allowed. Header-only.
#ifndef SOLVANE_PLATFORM_TESTING_OTHER_USER_H_
#define SOLVANE_PLATFORM_TESTING_OTHER_USER_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace solvane::test_support {

inline constexpr uid_t kOtherUser = 4242;

inline bool canGiveAway() { return ::geteuid() == 0; }

// Hands `path` to kOtherUser; false when that is not allowed.
inline bool giveToOtherUser(const std::filesystem::path& path) {
  return ::chown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

// The folder, with its missing parents, and exactly `mode` whatever the umask.
inline void makeFolder(const std::filesystem::path& folder, mode_t mode) {
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), mode);
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_OTHER_USER_H_
