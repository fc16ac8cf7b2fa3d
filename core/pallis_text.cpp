#include "core/pallis_text.h"

#include <algorithm>

#include "platform/user_folders.h"

namespace solvane {

namespace {

const PallisLanguageDecision& processDecision() {
  static const PallisLanguageDecision decision = decidePallisLanguage(platform::preferredLanguages());
  return decision;
}

}  // namespace

PallisLanguageDecision decidePallisLanguage(const std::vector<std::string>& preferredLanguages) {
  if (preferredLanguages.empty()) return {"en", false};
  std::string language = preferredLanguages.front();
  std::replace(language.begin(), language.end(), '_', '-');
  return {language, language.starts_with("vi")};
}

const std::string& pallisLanguage() { return processDecision().language; }

bool pallisIsVietnamese() { return processDecision().vietnamese; }

std::string pallisFormat(std::string_view text, const std::vector<std::string>& args) {
  if (args.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t nextArg = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '%' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    if (text[i + 1] == '@') {
      if (nextArg < args.size()) {
        out += args[nextArg++];
      } else {
        out += "%@";
      }
      i += 2;
      continue;
    }
    // "%N$@"
    size_t j = i + 1;
    size_t position = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && position <= args.size()) {
      position = position * 10 + static_cast<size_t>(text[j] - '0');
      ++j;
    }
    if (j > i + 1 && j + 1 < text.size() && text[j] == '$' && text[j + 1] == '@' && position >= 1 &&
        position <= args.size()) {
      out += args[position - 1];
      i = j + 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string pallisResolve(std::string_view english, std::string_view vietnamese, bool useVietnamese,
                          const std::vector<std::string>& args) {
  return pallisFormat(useVietnamese ? vietnamese : english, args);
}

std::string pallisL(std::string_view english, std::string_view vietnamese,
                    const std::vector<std::string>& args) {
  return pallisResolve(english, vietnamese, pallisIsVietnamese(), args);
}

}  // namespace solvane
