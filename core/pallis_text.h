// Bilingual user-visible texts. Every text people see is written as an English/Vietnamese pair at the
// place of use; pallisL picks one by the language of the process and fills in its arguments. There
// are no bundle translations on Linux, so the pair alone decides. Texts for AI agents are English
// only and do not come through here. Everything may be called from any thread.
#ifndef SOLVANE_CORE_PALLIS_TEXT_H_
#define SOLVANE_CORE_PALLIS_TEXT_H_

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct PallisLanguageDecision {
  std::string language;  // BCP 47 form of the user's first language ("vi-VN"), else "en"
  bool vietnamese;
};

// The decision for a list of preferred languages, most preferred first (locale identifiers such as
// "vi_VN" or "en"). The process makes it once, from the user's preferred languages.
PallisLanguageDecision decidePallisLanguage(const std::vector<std::string>& preferredLanguages);

// The process's language, decided on first use and fixed until the process ends.
const std::string& pallisLanguage();
bool pallisIsVietnamese();

// Printf-style filling of object placeholders: "%@" takes the next argument, "%N$@" the N-th,
// "%%" is one "%". With no arguments the text is returned untouched ("%%" stays two characters).
// A placeholder without a matching argument, and any other "%" sequence, is kept as written.
std::string pallisFormat(std::string_view text, const std::vector<std::string>& args);

// The pair resolved for an explicit language choice, then formatted.
std::string pallisResolve(std::string_view english, std::string_view vietnamese, bool useVietnamese,
                          const std::vector<std::string>& args = {});

// The pair resolved for the process's language. Callers format numbers into strings first; the
// English texts use "%@", the Vietnamese texts the numbered forms.
std::string pallisL(std::string_view english, std::string_view vietnamese,
                    const std::vector<std::string>& args = {});

template <typename... Args>
  requires(sizeof...(Args) > 0 && (std::convertible_to<const Args&, std::string_view> && ...))
std::string pallisL(std::string_view english, std::string_view vietnamese, const Args&... args) {
  return pallisL(english, vietnamese, std::vector<std::string>{std::string(std::string_view(args))...});
}

}  // namespace solvane

#endif  // SOLVANE_CORE_PALLIS_TEXT_H_
