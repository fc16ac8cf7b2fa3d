// VelkInfo: the product constants that the app, the tool and the mailbox share. The bundle identifier
// names the mailbox folder, the log folder and the command notification, so both programs must agree;
// it comes from the build (SOLVANE_APP_ID in CMakeLists.txt), which also writes it into the info
// dictionary, the desktop entry and the bus's service file. The app's name and the version come from
// there too, the version from the project's own.
//
// VelkActionName: the names of the agent actions, which are at once the MCP tools, the tool's commands
// and the mailbox's command names.
#ifndef SOLVANE_ENGINE_VELK_INFO_H_
#define SOLVANE_ENGINE_VELK_INFO_H_

#include <string_view>

namespace solvane::VelkInfo {

inline constexpr std::string_view appID = SOLVANE_APP_ID;
inline constexpr std::string_view appName = SOLVANE_APP_NAME;
inline constexpr std::string_view version = SOLVANE_VERSION;
// The MCP server name, also the tool's file name in AI-client entries.
inline constexpr std::string_view serverName = "solvane";
inline constexpr std::string_view commandNotification = SOLVANE_APP_ID ".command";
// The app's object on the session bus: it sends the command signal from there and serves desktop
// actions there, under the bus name appID.
inline constexpr std::string_view busObjectPath = SOLVANE_BUS_OBJECT_PATH;

}  // namespace solvane::VelkInfo

namespace solvane::VelkActionName {

inline constexpr std::string_view keepAwake = "keep_awake";
inline constexpr std::string_view stopKeepAwake = "stop_keep_awake";
inline constexpr std::string_view awakeStatus = "awake_status";
inline constexpr std::string_view schedulePower = "schedule_power";
inline constexpr std::string_view batteryStatus = "battery_status";
inline constexpr std::string_view cancelSchedule = "cancel_schedule";

}  // namespace solvane::VelkActionName

// The mailbox's commands that are no agent action.
namespace solvane::VelkCommandName {

// `solvane run` asks for its command's after-action once the command has ended as the after-action
// needs: "while_pid" and "then".
inline constexpr std::string_view commandDone = "command_done";

// `solvane hook` hands over one event of an AI client's hooks (see engine/agent_leases.h for its
// arguments). Nobody waits for it: the app answers it with no reply file.
inline constexpr std::string_view agentHook = "agent_hook";

}  // namespace solvane::VelkCommandName

#endif  // SOLVANE_ENGINE_VELK_INFO_H_
