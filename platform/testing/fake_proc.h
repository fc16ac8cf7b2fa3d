// Test support for the process table: a fixture /proc tree with just the files ProcessTableReader
// reads, so tests and benchmarks choose every process's user, name, times and argument vector.
// Header-only and without dependencies.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_PROC_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_PROC_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

// One process of a fixture /proc.
struct FakeProcess {
  int pid = 0;
  int ppid = 1;
  uid_t uid = 1000;  // the real uid; the effective one is uid + 1, which the reader must ignore
  std::string name;
  long utime = 0;  // clock ticks
  long stime = 0;
  std::string cmdline;     // NUL-separated, as the kernel keeps it
  long startTime = 43295;  // clock ticks after boot
};

// Writes /<pid>/status, stat and cmdline of `process` under `procRoot`.
inline void writeFakeProcess(const std::filesystem::path& procRoot, const FakeProcess& process) {
  const auto folder = procRoot / std::to_string(process.pid);
  writeFile(folder / "status", "Name:\t" + process.name + "\nUmask:\t0022\nState:\tS (sleeping)\nPPid:\t" +
                                   std::to_string(process.ppid) + "\nUid:\t" + std::to_string(process.uid) +
                                   "\t" + std::to_string(process.uid + 1) + "\t0\t0\n");
  writeFile(folder / "stat", std::to_string(process.pid) + " (" + process.name + ") S " +
                                 std::to_string(process.ppid) + " 1 1 0 -1 4194304 99 0 0 0 " +
                                 std::to_string(process.utime) + " " + std::to_string(process.stime) +
                                 " 0 0 20 0 1 0 " + std::to_string(process.startTime) +
                                 " 1000 100 18446744073709551615\n");
  writeFile(folder / "cmdline", process.cmdline);
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_PROC_H_
