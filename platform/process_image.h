// The running program's own image: where its executable lives, its environment and its language. The
// agent command line uses it to make itself English in place; tests pass a fake.
#ifndef SOLVANE_PLATFORM_PROCESS_IMAGE_H_
#define SOLVANE_PLATFORM_PROCESS_IMAGE_H_

#include <optional>
#include <string>

namespace solvane::platform {

class ProcessImage {
 public:
  virtual ~ProcessImage() = default;

  // The absolute path of the running executable; none when it cannot be read.
  virtual std::optional<std::string> executablePath() const = 0;
  // Sets an environment variable unless it already exists (an existing value, even empty, stays).
  virtual void setEnvironmentIfUnset(const std::string& name, const std::string& value) = 0;
  // Makes this process English: the C library is in its own "C" locale, its messages untranslated
  // whatever LANGUAGE says, and the preferred languages become "en". The environment, and so child
  // processes, keep the user's locale.
  virtual void useEnglishLocale() = 0;
};

// The real process.
ProcessImage& processImage();

// Prepares standard output for a line protocol: a client that closes its end turns later writes
// into errors instead of killing the process with SIGPIPE, and each line leaves as it is written.
void prepareLineOutput();

// Gives this process's environment a UTF-8 character locale (LC_CTYPE=C.UTF-8) where the user's
// locale has none, as over a remote login without LANG. Qt needs UTF-8 and, left alone, switches
// by itself and says so on standard error. What the locale says about language and formats is kept:
// an LC_ALL is spread over the other categories first, since it would override LC_CTYPE. Call it
// first in main, before any thread starts; child processes inherit the change.
void useUtf8Characters();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_PROCESS_IMAGE_H_
