// Writes the desktop entry's actions and the session bus's service file for the app into the folder
// given as the one argument, with "@SOLVANE_EXEC@" where the installed app's Exec value goes: only the
// install step knows where the bundle lands (see cmake/install_links.cmake).
#include <fstream>
#include <iostream>
#include <string>

#include "app/intents/desktop_actions.h"
#include "engine/velk_info.h"
#include "interface/symbol_icons.h"

namespace {

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <folder>\n";
    return 2;
  }
  constexpr std::string_view kExec = "@SOLVANE_EXEC@";
  const std::string base = std::string(argv[1]) + "/" + std::string(solvane::VelkInfo::appID);
  const auto icon = [](std::string_view symbol) -> std::optional<std::string> {
    if (std::optional<std::string_view> name = solvane::freedesktopIconName(symbol))
      return std::string(*name);
    return std::nullopt;
  };
  const bool ok = write(base + ".actions.in", solvane::DesktopActions::desktopEntryActions(kExec, icon)) &&
                  write(base + ".service.in", solvane::DesktopActions::dbusService(kExec));
  return ok ? 0 : 1;
}
