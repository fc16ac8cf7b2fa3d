// Test support for code that runs other programs (systemctl, xdg-open, ...): a stand-in program in a
// scratch folder of its own that notes the arguments of each run and exits with a chosen status, so a
// test sees what would have run without running it.
#ifndef SOLVANE_PLATFORM_TESTING_STAND_IN_PROGRAM_H_
#define SOLVANE_PLATFORM_TESTING_STAND_IN_PROGRAM_H_

#include <filesystem>
#include <string>

#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

class StandInProgram {
 public:
  explicit StandInProgram(int status = 0, const std::string& name = "program")
      : path_(folder_.path() / name) {
    // One write per run, so a reader never sees half a line.
    writeFile(path_,
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$0.calls\"\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  StandInProgram(const StandInProgram&) = delete;
  StandInProgram& operator=(const StandInProgram&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // One line per run so far, holding that run's arguments separated by blanks; empty before any run.
  std::string calls() const { return readFile(path_.string() + ".calls"); }

 private:
  ScratchFolder folder_;
  std::filesystem::path path_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_STAND_IN_PROGRAM_H_
