// TextPaging cuts a long agent answer into pages of user-perceived characters (extended grapheme
// clusters). A page ends at a line feed in its second half when there is one, and carries a footer
// saying which characters it holds and, when more follow, how to ask for the next page; that wording
// comes from the caller, since only the caller knows how its action is called again. Stateless.
#ifndef SOLVANE_CORE_TEXT_PAGING_H_
#define SOLVANE_CORE_TEXT_PAGING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace solvane::TextPaging {

inline constexpr int64_t maxChars = 50000;

// The page of text (UTF-8) starting at character offset (below 1 means the start), at most maxChars
// characters, followed by two line feeds and the footer; the whole text unchanged when it fits from
// the start. continueHint is called at most once, with the offset of the next page. Throws
// ActionError when the offset is at or past the end.
std::string page(std::string_view text, int64_t offset, int64_t maxChars,
                 const std::function<std::string(int64_t nextOffset)>& continueHint);

}  // namespace solvane::TextPaging

#endif  // SOLVANE_CORE_TEXT_PAGING_H_
