// Trimming text that people type in any script (an app's name, a session's reason), where the blanks
// to drop are Unicode's: a no-break or ideographic space counts as much as an ASCII one. The engine's
// app lookup and assertion names use it; ASCII formats use platform/ascii_text.h.
#ifndef SOLVANE_CORE_UNICODE_TEXT_H_
#define SOLVANE_CORE_UNICODE_TEXT_H_

#include <unicode/umachine.h>

#include <string>
#include <string_view>

namespace solvane {

// UTF-8 `text` without the code points at either end for which `isTrimmed` holds.
std::string unicodeTrimmed(std::string_view text, bool (*isTrimmed)(UChar32));

}  // namespace solvane

#endif  // SOLVANE_CORE_UNICODE_TEXT_H_
