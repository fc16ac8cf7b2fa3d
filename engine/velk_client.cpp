#include "engine/velk_client.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/action_error.h"
#include "core/date.h"
#include "engine/velk_info.h"
#include "platform/app_launch.h"
#include "platform/bus_signal.h"
#include "platform/main_bundle.h"
#include "platform/running_apps.h"
#include "platform/subprocess.h"
#include "platform/uuid.h"

namespace solvane {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(150);

void postCommandNotification() {
  const platform::BusSignalName signal = platform::busSignalName(VelkInfo::commandNotification);
  platform::postSessionSignal(std::string(VelkInfo::busObjectPath), signal.interface, signal.member);
}

}  // namespace

ActionResult VelkClient::send(const std::string& name, const JSONValue::Object& arguments) const {
  const VelkCommand command{platform::newUUIDString(), name, arguments, currentDate()};
  mailbox.send(command);

  // The app that serves this mailbox holds its claim; any other app quits at its start.
  if (!mailbox.appIsServing()) launchApp();
  postCommandNotification();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<VelkReply> reply = mailbox.takeReply(command.id)) {
      if (!reply->ok) throw ActionError(reply->text);
      return ActionResult(reply->text);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  throw ActionError("Solvane app did not respond. Open Solvane from Applications and try again.");
}

void VelkClient::launchApp() const {
  const std::optional<std::string> tool =
      toolPath ? platform::resolvedPath(*toolPath) : platform::ownExecutablePath();
  bool started = false;
  const std::optional<std::filesystem::path> bundle =
      tool ? platform::bundleOfExecutable(*tool) : std::nullopt;
  if (bundle) {
    started = platform::startDetached(platform::appProgram(*bundle).string(), {});
  } else if (std::optional<std::vector<std::string>> command = platform::desktopEntryCommand(
                 std::string(VelkInfo::appID), platform::applicationFolders())) {
    started = platform::startDetached(command->front(), {command->begin() + 1, command->end()});
  }
  if (!started) throw ActionError("Could not open the Solvane app. Is it installed?");
}

}  // namespace solvane
