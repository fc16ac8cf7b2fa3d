// The two kinds of mailbox file that pass between a requester and the app: a command and its reply.
// The mailbox moves them and mailbox_coder writes and reads them; both take them from here.
#ifndef SOLVANE_ENGINE_VELK_MESSAGES_H_
#define SOLVANE_ENGINE_VELK_MESSAGES_H_

#include <string>

#include "core/date.h"
#include "core/json_value.h"

namespace solvane {

// One request to the app. The id is a canonical upper-case UUID and also the file name.
struct VelkCommand {
  std::string id;
  std::string name;             // an action name such as "keep_awake", or "ping"
  JSONValue::Object arguments;  // the agent's raw arguments; empty for actions without any
  Date sent;

  friend bool operator==(const VelkCommand&, const VelkCommand&) = default;
};

// The answer to one command; text is the result sentence, or the error message when ok is false.
struct VelkReply {
  std::string id;
  bool ok = false;
  std::string text;

  friend bool operator==(const VelkReply&, const VelkReply&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_VELK_MESSAGES_H_
