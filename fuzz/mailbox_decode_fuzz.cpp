// Feeds arbitrary bytes to the mailbox decoders the app and the tool run on files any process of the
// user may drop. Whatever decodes must encode again into a text that decodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_actions.h"

using namespace solvane;

namespace {

template <class T>
void decodesAgain(std::string_view text) {
  if (auto value = mailbox_coder::decode<T>(text)) {
    const std::string again = mailbox_coder::encode(*value);
    if (!mailbox_coder::decode<T>(again)) {
      fuzzing::fault("a decoded value does not decode after encoding", again);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  decodesAgain<VelkCommand>(text);
  decodesAgain<VelkReply>(text);
  decodesAgain<AwakeState>(text);
  return 0;
}
