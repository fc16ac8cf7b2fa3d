// Child processes and scratch folders for tests that look at the real /proc. A child runs in its own
// process group, so killing the group also ends anything it started.
#ifndef SOLVANE_PLATFORM_TESTING_TEST_PROCESS_H_
#define SOLVANE_PLATFORM_TESTING_TEST_PROCESS_H_

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace solvane::test_support {

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("solvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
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

// A copy of a system program under another name, so the kernel reports that name for it.
inline std::filesystem::path copyProgram(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  return target;
}

class TestProcess {
 public:
  // Runs program with the given argv (argv[0] included), in a new process group.
  TestProcess(const std::filesystem::path& program, std::vector<std::string> argv) {
    std::vector<char*> raw;
    for (auto& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    int error = posix_spawn(&pid_, program.c_str(), nullptr, &attributes, raw.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::runtime_error("cannot start " + program.string());
  }
  ~TestProcess() { stop(); }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Kills the whole group and reaps the child.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// One entry of a fixture /proc with just the lines the process table reads.
inline void writeFakeProcess(const std::filesystem::path& root, int pid, int ppid, uid_t uid,
                             const std::string& name, long utime, long stime, const std::string& cmdline = "") {
  auto dir = root / std::to_string(pid);
  writeFile(dir / "status", "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nPPid:\t" +
                                std::to_string(ppid) + "\nUid:\t" + std::to_string(uid) + "\t" +
                                std::to_string(uid + 1) + "\t0\t0\n");
  writeFile(dir / "stat", std::to_string(pid) + " (" + name + ") S " + std::to_string(ppid) +
                              " 1 1 0 -1 4194304 99 0 0 0 " + std::to_string(utime) + " " +
                              std::to_string(stime) + " 0 0 20 0 1 0 43295\n");
  writeFile(dir / "cmdline", cmdline);
}

// Polls until the condition holds or the time runs out; generous, for a loaded machine.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_TEST_PROCESS_H_
