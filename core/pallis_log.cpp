#include "core/pallis_log.h"

#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::PallisLog {

std::string fileURL(std::string_view appID) {
  return platform::stateHome() + "/" + std::string(appID) + "/app.log";
}

std::string shownFileURL(std::string_view appID) {
  std::string file = fileURL(appID);
  // An append of nothing creates what is missing and leaves a file with lines as it is.
  platform::appendToFile(file, {});
  return file;
}

void write(std::string_view message, std::string_view appID) {
  writeTo(fileURL(appID), message, currentDate());
}

namespace {

// A caller's text can be anything: a huge id, terminal escape codes, bytes that are not UTF-8.
void appendEscaped(std::string& out, std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t limit = out.size() + maxMessageBytes;
  size_t i = 0;
  while (i < message.size()) {
    const auto c = static_cast<unsigned char>(message[i]);
    std::string piece;
    size_t length = 1;
    if (c == '\n') {
      piece = "\\n";
    } else if (c == '\r') {
      piece = "\\r";
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      piece = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    } else if (c < 0x80) {
      piece = std::string(1, static_cast<char>(c));
    } else {
      // A whole UTF-8 sequence is kept together; C1 controls and stray bytes are escaped.
      length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      bool valid = length > 0 && i + length <= message.size() && c < 0xF5;
      for (size_t k = 1; valid && k < length; ++k) valid = (message[i + k] & 0xC0) == 0x80;
      if (valid && c == 0xC2 && static_cast<unsigned char>(message[i + 1]) < 0xA0) {
        piece = {'\\',
                 'u',
                 '0',
                 '0',
                 kHex[static_cast<unsigned char>(message[i + 1]) >> 4],
                 kHex[message[i + 1] & 0xF]};
      } else if (valid) {
        piece = std::string(message.substr(i, length));
      } else {
        length = 1;
        piece = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      }
    }
    if (out.size() + piece.size() > limit) {
      out += "\u2026";
      return;
    }
    out += piece;
    i += length;
  }
}

}  // namespace

std::string line(std::string_view message, Date now) {
  std::string text = isoString(now);
  text += ' ';
  appendEscaped(text, message);
  text += '\n';
  return text;
}

void writeTo(const std::string& path, std::string_view message, Date now) {
  platform::appendToFile(path, line(message, now), rotationBytes);
}

}  // namespace solvane::PallisLog
