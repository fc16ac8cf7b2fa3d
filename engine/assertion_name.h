// The name every power assertion of a session carries: one plain ASCII line of at most 120
// characters saying which product holds it and what the session waits for, as other programs show
// it when they list who keeps the machine awake. The engine builds it when it starts a session.
#ifndef SOLVANE_ENGINE_ASSERTION_NAME_H_
#define SOLVANE_ENGINE_ASSERTION_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "core/date.h"
#include "engine/keep_awake.h"

namespace solvane {

namespace AssertionName {
// "Solvane: keep awake until 23:30 (2h 00m), then sleep - Nightly build". Clock times are in the
// process's time zone and clock (ClockTexts::hourClock).
std::string make(const KeepAwakeRequest& request, Date now);

// A session's name without the product's own prefix, for a list that already names the holder:
// "keep awake until 23:30 (2h 00m)". Any other text comes back unchanged.
std::string_view withoutProduct(std::string_view name);

// `text` transliterated to Latin, folded to printable ASCII, blank runs collapsed, trimmed and cut
// to `max` characters, the last three of a cut text being "...".
std::string asciiOnly(std::string_view text, std::size_t max);

}  // namespace AssertionName

}  // namespace solvane

#endif  // SOLVANE_ENGINE_ASSERTION_NAME_H_
