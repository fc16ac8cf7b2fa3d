// FolderWatch: tells, through inotify, that a file has arrived in one folder, so a waiter can look at
// once instead of at its next poll. The app watches its inbox (its Qt loop listens on descriptor()),
// the mailbox client watches the outbox for its reply (it blocks in wait()). A file arrives when it is
// renamed into the folder (an atomic write) or closed after writing; only names with the given suffix
// count, so the writers' temporary files wake nobody.
//
// A wake is only a hint: every waiter still looks on its own timer, because inotify can miss a change
// (the folder replaced, the event queue overflowing, no inotify at all). Without a watch, descriptor()
// is -1 and wait() sleeps its whole time. SOLVANE_INOTIFY=0 in the environment turns the watch off, for
// the benchmarks' reference of a poll-only wait. Move-only; the descriptor is close-on-exec.
#ifndef SOLVANE_PLATFORM_FOLDER_WATCH_H_
#define SOLVANE_PLATFORM_FOLDER_WATCH_H_

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/file_descriptor.h"

namespace solvane::platform {

class FolderWatch {
 public:
  // Starts watching folder; a folder that is missing, a link or not ours to read leaves the watch off
  // until watchAgain() finds it.
  FolderWatch(std::filesystem::path folder, std::string suffix);
  FolderWatch(FolderWatch&&) noexcept = default;
  FolderWatch& operator=(FolderWatch&&) noexcept = default;

  // Whether arrivals reach the descriptor now; false once the folder was removed or moved away.
  bool watching() const { return watch_ >= 0; }
  // Watches the folder again when it is not watched (it was created or replaced since); true when it
  // now is. Cheap when it already is.
  bool watchAgain();
  // Readable when something happened in the folder; -1 without inotify. Stays the same for the life
  // of the watch, across watchAgain().
  int descriptor() const { return inotify_.get(); }

  // Reads every pending event without blocking; true when a file with the suffix arrived among them.
  bool drain();
  // Blocks until a file with the suffix arrives or timeout passes; true when one arrived. Returns
  // early also when the folder goes away (false), so the caller's own look comes sooner.
  bool wait(std::chrono::milliseconds timeout);

 private:
  std::filesystem::path folder_;
  std::string suffix_;
  FileDescriptor inotify_;
  int watch_ = -1;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_FOLDER_WATCH_H_
