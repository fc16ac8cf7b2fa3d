/*
 * Turns error codes and caught exceptions into plain English. The functions that take no exception
 * rethrow the one being handled and sort it by type in their own catch clauses, so a single catch
 * (...) at the call site is enough. System errors pass through the table of codes, while an
 * ActionError keeps its own words.
 */
#include "core/action_error.h"

#include <exception>
#include <new>

namespace solvane {

std::string failureReason(const std::error_code& code) {
  // Numbers have errno meanings only in these two categories; a 2 from another library's category
  // need not be a missing file.
  if (code.category() != std::generic_category() && code.category() != std::system_category()) {
    return "an unexpected error (code " + std::to_string(code.value()) + ")";
  }
  switch (static_cast<std::errc>(code.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "permission denied";
    case std::errc::no_space_on_device:
      return "the disk is full";
    case std::errc::read_only_file_system:
      return "the file system is read-only";
    case std::errc::no_such_file_or_directory:
      return "a folder or file on the way is missing";
    case std::errc::not_a_directory:
      return "a file stands where a folder belongs";
    case std::errc::is_a_directory:
    case std::errc::directory_not_empty:
      return "a folder stands where a file belongs";
    case std::errc::file_exists:
      return "something else already has that name";
    case std::errc::too_many_symbolic_link_levels:
      return "its path has too many symbolic links";
    case std::errc::filename_too_long:
      return "the path is too long";
    case std::errc::io_error:
      return "the disk reported an input/output error";
    case std::errc::too_many_files_open:
    case std::errc::too_many_files_open_in_system:
      return "too many files are open";
    case std::errc::not_enough_memory:
      return "the system is out of memory";
    case std::errc::resource_unavailable_try_again:
    case std::errc::device_or_resource_busy:
      return "the system is busy";
    case std::errc::timed_out:
      return "the system did not answer in time";
    default:
      break;
  }
  return "system error " + std::to_string(code.value());
}

std::string currentFailureReason() {
  try {
    // A bare throw with no exception being handled ends the program through std::terminate.
    throw;
  } catch (const ActionError& error) {
    std::string message = error.message();
    // Drops one full stop so that the reason can stand inside a longer sentence.
    if (!message.empty() && message.back() == '.') message.pop_back();
    return message;
  } catch (const std::system_error& error) {  // std::filesystem::filesystem_error included
    return failureReason(error.code());
  } catch (const std::bad_alloc&) {
    return "the system is out of memory";
  } catch (...) {
    return "an unexpected error occurred";
  }
}

std::string failureSentence(std::string_view failed) {
  // Guards the rethrow below: outside a catch block the caller gets the bare statement with a full
  // stop instead of a terminated program.
  if (!std::current_exception()) return std::string(failed) + ".";
  try {
    throw;
  } catch (const ActionError& error) {
    return error.message();
  } catch (...) {
    // The exception is still being handled here, so the nested call rethrows and sorts the same
    // one.
    return std::string(failed) + ": " + currentFailureReason() + ".";
  }
}

void rethrowAsActionError(std::string_view failed) {
  try {
    throw;
  } catch (const ActionError&) {
    // Rethrowing with a bare throw keeps the object's real type; throwing `error` by name would
    // cut a subclass down to ActionError.
    throw;
  } catch (...) {
    throw ActionError(failureSentence(failed));
  }
}

}  // namespace solvane
