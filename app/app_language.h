// The language the app's own texts are given in. The app runs in the process's language (decided
// once, on first use); a model made for a test may fix either language, so both can be checked in one
// process. Every text is an English/Vietnamese pair resolved exactly as pallisL resolves it.
#ifndef SOLVANE_APP_APP_LANGUAGE_H_
#define SOLVANE_APP_APP_LANGUAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "core/pallis_text.h"

namespace solvane {

class AppLanguage {
 public:
  explicit AppLanguage(bool vietnamese) : vietnamese_(vietnamese) {}
  static AppLanguage process() { return AppLanguage(pallisIsVietnamese()); }

  bool vietnamese() const { return vietnamese_; }

  std::string operator()(std::string_view english, std::string_view vietnamese,
                         const std::vector<std::string>& args = {}) const {
    return pallisResolve(english, vietnamese, vietnamese_, args);
  }

 private:
  bool vietnamese_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_APP_LANGUAGE_H_
