// Test support: a scratch folder that lasts as long as one test needs it, and the few file helpers the
// tests use inside it. Header-only and without dependencies, so any test program or benchmark can use it.
#ifndef SOLVANE_PLATFORM_TESTING_SCRATCH_FOLDER_H_
#define SOLVANE_PLATFORM_TESTING_SCRATCH_FOLDER_H_

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace solvane::test_support {

// A fresh folder of its own under the temporary directory, removed with everything in it. Its name is
// unique across processes, so tests that run at the same time never share one.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "solvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making its missing folders first.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The permission bits (setuid, setgid and sticky included) of the path itself, a link not followed;
// all bits set when it cannot be read, which no test expects.
inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_SCRATCH_FOLDER_H_
