// PallisLog: the one log of the system, an append-only plain-text file in the user's XDG state folder
// (<state home>/<appID>/app.log), one "YYYY-MM-DDThh:mm:ssZ message" line per event, kept to about a
// mebibyte plus the file before it. Written by the keep-awake engine and its power executor and shown
// to the user from the About tab. Writing never fails outwardly; each line goes out in one append so
// that concurrent writers, in this process or another, do not interleave.
#ifndef SOLVANE_CORE_PALLIS_LOG_H_
#define SOLVANE_CORE_PALLIS_LOG_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "core/date.h"

namespace solvane::PallisLog {

// The log file of the application identifier.
std::string fileURL(std::string_view appID);

// The log file of the application identifier, made (empty, with its folder) when nothing has been
// logged yet, so that it can be shown to the user. Making it may fail; the path is returned all the
// same.
std::string shownFileURL(std::string_view appID);

// Appends one line stamped with the current time to the application's log.
void write(std::string_view message, std::string_view appID);

// The same into the given file, stamped with now; creates missing folders. Tests use it directly.
void writeTo(const std::string& path, std::string_view message, Date now);

// The longest message a line keeps, in bytes; a longer one is cut at a character and ends in "…".
inline constexpr std::size_t maxMessageBytes = 4096;
// The size at which the log is moved to "app.log.1" (replacing the one before) and begun anew.
inline constexpr std::size_t rotationBytes = 1 << 20;

// The line for a message, line feed included. Line breaks and tabs inside the message are written as
// the two-character escapes "\n", "\r" and "\t", other control characters and bytes that are not
// UTF-8 as "\x1b" or "\u009b", so a message can never pass for a second entry nor drive a terminal.
std::string line(std::string_view message, Date now);

}  // namespace solvane::PallisLog

#endif  // SOLVANE_CORE_PALLIS_LOG_H_
