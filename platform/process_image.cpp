#include "platform/process_image.h"

#include "platform/user_folders.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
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

constexpr const char* kUtf8Characters = "C.UTF-8";

// Whether the locale `name` ("" for the environment's) exists and encodes characters in UTF-8.
bool charactersAreUtf8(const char* name) {
  locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr);
  if (locale == nullptr) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
  freelocale(locale);
  return utf8;
}

}  // namespace

ProcessImage& processImage() {
  static LinuxProcessImage image;
  return image;
}

void prepareLineOutput() {
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void useUtf8Characters() {
  if (charactersAreUtf8("") || !charactersAreUtf8(kUtf8Characters)) return;
  if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
    const std::string value = all;
    for (const char* category :
         {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_PAPER", "LC_NAME",
          "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
      setenv(category, value.c_str(), 1);
    }
    unsetenv("LC_ALL");
  }
  setenv("LC_CTYPE", kUtf8Characters, 1);
}

}  // namespace solvane::platform
