/*
 * Answers the informational options from the argument list alone and hands the text back, leaving
 * printing and exiting to the caller. The help text draws its action names from the shortcut
 * table, so a change there shows up without an edit here.
 */
#include "app/command_line.h"

#include "app/intents/orvent_shortcuts.h"
#include "engine/velk_info.h"

namespace solvane::CommandLine {

namespace {

std::string help(const AppLanguage& L) {
  std::string actions;
  // The separator goes before each name except the first, so names a and b become "a, b".
  for (const AppShortcut& shortcut : OrventShortcuts::appShortcuts())
    actions += (actions.empty() ? "" : ", ") + std::string(shortcut.desktopAction);
  // Both templates take the same single argument, the joined action names, so each must keep its
  // one placeholder.
  return L(
      "Usage: Solvane [--headless] [--action=NAME]\n"
      "Keeps this computer from falling asleep while something still needs it. Its icon sits in the\n"
      "system tray; where the desktop has no tray, the Solvane window stands in for it.\n"
      "\n"
      "  --headless       serve AI agents without a desktop: no tray icon or windows\n"
      "  --action=NAME    run a desktop action: %@\n"
      "  --help           print this help and exit\n"
      "  --version        print the version and exit\n"
      "\n"
      "AI agents and scripts use the solvane command (see man solvane).\n",
      "Cách dùng: Solvane [--headless] [--action=TÊN]\n"
      "Giữ máy tính không ngủ khi vẫn còn việc cần nó. Biểu tượng nằm ở khay hệ thống; nếu màn hình\n"
      "làm việc không có khay, cửa sổ Solvane thay cho nó.\n"
      "\n"
      "  --headless       phục vụ AI agent khi không có màn hình làm việc: không biểu tượng, không cửa sổ\n"
      "  --action=TÊN     chạy một thao tác: %1$@\n"
      "  --help           in phần trợ giúp này rồi thoát\n"
      "  --version        in phiên bản rồi thoát\n"
      "\n"
      "AI agent và các script dùng lệnh solvane (xem man solvane).\n",
      {actions});
}

}  // namespace

std::optional<std::string> answer(const std::vector<std::string>& arguments, const AppLanguage& L) {
  // Index 0 is the program's name. The first match wins, so "--version --help" gives the version,
  // and arguments not known here are passed over.
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h") return help(L);
    if (arguments[i] == "--version")
      return std::string(VelkInfo::appName) + " " + std::string(VelkInfo::version) + "\n";
  }
  return std::nullopt;
}

}  // namespace solvane::CommandLine
