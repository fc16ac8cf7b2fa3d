// VelkInfo: the product constants that the app, the tool and the mailbox share. The bundle identifier
// names the mailbox folder, the log folder and the command notification, so both programs must agree.
#ifndef SOLVANE_ENGINE_VELK_INFO_H_
#define SOLVANE_ENGINE_VELK_INFO_H_

#include <string_view>

namespace solvane::VelkInfo {

inline constexpr std::string_view appID = "com.fennick.solvane";
inline constexpr std::string_view appName = "Solvane";
inline constexpr std::string_view version = "1.0.0";
// The MCP server name, also the tool's file name in AI-client entries.
inline constexpr std::string_view serverName = "solvane";
// Written out rather than joined from appID so the name is one fixed text.
inline constexpr std::string_view commandNotification = "com.fennick.solvane.command";
// The app's object on the session bus: it sends the command signal from there and serves desktop
// actions there, under the bus name appID.
inline constexpr std::string_view busObjectPath = "/com/fennick/solvane";

}  // namespace solvane::VelkInfo

#endif  // SOLVANE_ENGINE_VELK_INFO_H_
