#include "core/action_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <string>

namespace solvane {
namespace {

namespace fs = std::filesystem;

class RefusedError : public ActionError {
 public:
  using ActionError::ActionError;
};

// What failureSentence and rethrowAsActionError make of what `fail` throws.
struct Outcome {
  std::string sentence;
  std::string reason;
  std::string rethrown;
  bool keptItsType = false;
};

Outcome outcomeOf(const std::function<void()>& fail) {
  Outcome outcome;
  try {
    fail();
  } catch (...) {
    outcome.sentence = failureSentence("Solvane could not write /box/state.json");
    outcome.reason = currentFailureReason();
  }
  try {
    try {
      fail();
    } catch (...) {
      rethrowAsActionError("Solvane could not write /box/state.json");
    }
  } catch (const RefusedError& error) {
    outcome.rethrown = error.message();
    outcome.keptItsType = true;
  } catch (const ActionError& error) {
    outcome.rethrown = error.message();
  }
  return outcome;
}

TEST(ActionErrorTest, LibraryErrorsAreToldInOurWords) {
  struct Row {
    std::string label;
    std::function<void()> fail;
    std::string sentence;
    bool keptItsType = false;
  };
  const std::string failed = "Solvane could not write /box/state.json";
  const Row rows[] = {
      {.label = "our own sentence is kept",
       .fail = [] { throw ActionError("That time is in the past."); },
       .sentence = "That time is in the past."},
      {.label = "a subclass keeps its type",
       .fail = [] { throw RefusedError("Solvane will not use /box: it belongs to another user."); },
       .sentence = "Solvane will not use /box: it belongs to another user.",
       .keptItsType = true},
      {.label = "a file-system error",
       .fail =
           [] {
             throw fs::filesystem_error("cannot create temporary file", "/box/.state.json.1-0-2.tmp",
                                        std::make_error_code(std::errc::permission_denied));
           },
       .sentence = failed + ": permission denied."},
      {.label = "a system error",
       .fail = [] { throw std::system_error(ENOSPC, std::generic_category(), "write"); },
       .sentence = failed + ": the disk is full."},
      {.label = "a file where a folder belongs",
       .fail =
           [] {
             throw fs::filesystem_error("not a folder", "/box",
                                        std::make_error_code(std::errc::not_a_directory));
           },
       .sentence = failed + ": a file stands where a folder belongs."},
      {.label = "a system error without words of ours",
       .fail = [] { throw std::system_error(EPROTO, std::system_category(), "recvmsg"); },
       .sentence = failed + ": system error " + std::to_string(EPROTO) + "."},
      {.label = "an error of another category",
       .fail = [] { throw std::system_error(std::make_error_code(std::future_errc::no_state)); },
       .sentence = failed + ": an unexpected error (code " +
                   std::to_string(static_cast<int>(std::future_errc::no_state)) + ")."},
      {.label = "a bus library's error",
       .fail =
           [] { throw std::runtime_error("[org.freedesktop.DBus.Error.NoReply] Did not receive a reply"); },
       .sentence = failed + ": an unexpected error occurred."},
      {.label = "no memory",
       .fail = [] { throw std::bad_alloc(); },
       .sentence = failed + ": the system is out of memory."},
      {.label = "not an exception at all",
       .fail = [] { throw 42; },
       .sentence = failed + ": an unexpected error occurred."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Outcome outcome = outcomeOf(row.fail);
    EXPECT_EQ(outcome.sentence, row.sentence);
    EXPECT_EQ(outcome.rethrown, row.sentence);
    EXPECT_EQ(outcome.keptItsType, row.keptItsType);
    // The reason alone, as a reply's "(not saved: …)" quotes it: what follows our words, or the whole of
    // an ActionError's own sentence (a refused mailbox's among them), without the full stop.
    const std::string ours = failed + ": ";
    const std::string sentence = row.sentence.substr(0, row.sentence.size() - 1);
    EXPECT_EQ(outcome.reason, sentence.starts_with(ours) ? sentence.substr(ours.size()) : sentence);
  }
}

}  // namespace
}  // namespace solvane
