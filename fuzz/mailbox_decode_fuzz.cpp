// Feeds arbitrary bytes to the mailbox decoders the app and the tool run on files any process of the
// user may drop. Whatever decodes must also encode again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/mailbox_coder.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto command = mailbox_coder::decode<VelkCommand>(text)) {
    mailbox_coder::decode<VelkCommand>(mailbox_coder::encode(*command));
  }
  if (auto reply = mailbox_coder::decode<VelkReply>(text)) {
    mailbox_coder::decode<VelkReply>(mailbox_coder::encode(*reply));
  }
  if (auto state = mailbox_coder::decode<AwakeState>(text)) {
    mailbox_coder::decode<AwakeState>(mailbox_coder::encode(*state));
  }
  return 0;
}
