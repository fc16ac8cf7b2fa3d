#include "platform/process_image.h"

#include "platform/user_folders.h"

#include <unistd.h>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace solvane::platform {

namespace {

class LinuxProcessImage final : public ProcessImage {
 public:
  std::optional<std::string> executablePath() const override {
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::nullopt;
    path.resize(static_cast<size_t>(length));
    return path;
  }

  void setEnvironmentIfUnset(const std::string& name, const std::string& value) override {
    setenv(name.c_str(), value.c_str(), 0);
  }

  void useEnglishLocale() override {
    // The built-in "C" locale is English, loads no locale files, and is the one category value for
    // which gettext ignores LANGUAGE: the libraries' messages (strerror among them) stay untranslated.
    // The C library formats nothing else for us: texts and times go through our code and ICU.
    std::setlocale(LC_ALL, "C");
    overridePreferredLanguages({"en"});
  }
};

}  // namespace

ProcessImage& processImage() {
  static LinuxProcessImage image;
  return image;
}

void prepareLineOutput() {
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

}  // namespace solvane::platform
