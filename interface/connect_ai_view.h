// ConnectAIView: the settings window's AI tab. It registers the command-line tool inside the app's
// bundle as an MCP server with the AI clients whose configuration files we edit (and removes it
// again), and offers the commands that register it with clients that have their own (Claude Code,
// Codex CLI, Gemini CLI). Clients beyond Claude Desktop, Cursor and Claude Code are listed only where
// their folder shows they are installed. The file work is AIConnect's; this view decides what is
// offered, when connecting is blocked, and what the user is told in its status line.
//
// Connecting is blocked while the bundle runs from a place that will not last (a mounted disk image,
// a running AppImage, a translocated copy), because the path written into the client would vanish; a
// banner then asks the user to install the app first. The rows read the clients' files again after
// every attempt. GUI thread only; the file operations run synchronously in the button's action.
#ifndef SOLVANE_INTERFACE_CONNECT_AI_VIEW_H_
#define SOLVANE_INTERFACE_CONNECT_AI_VIEW_H_

#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ai_connect.h"
#include "interface/pallis_app_info.h"
#include "interface/pallis_desktop.h"

class QLabel;
class QPushButton;

namespace solvane {

class PallisSwitch;

class ConnectAIView : public QWidget {
 public:
  ConnectAIView(PallisAppInfo info, PallisDesktop desktop, QWidget* parent = nullptr);

  // True on a disk image or a translocated copy; a bundle merely outside the applications folders
  // may still connect.
  static bool blocksConnect(const std::filesystem::path& bundle);

  // A command as its label shows it: the quoted path held together (a word joiner between its
  // characters, its spaces no-break), so that the line wraps between the command's words only.
  static QString shownCommand(const std::string& command);
  // The command itself again, from what was selected and copied of its label.
  static QString plainCommand(QString shown);

  // Connects a client that is not connected and disconnects one that is; the outcome goes to the
  // status line and the rows are read again.
  void toggle(const MCPClientTarget& target, bool installed);

  // The "Keep awake while <client> works" switch: writes our hook entries into the client's settings
  // file, or removes them; the outcome goes to the status line and the switches are read again.
  void setHooks(const HookClientTarget& target, bool on);

  const std::optional<std::string>& message() const { return message_; }
  int refreshCount() const { return refresh_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct ClientRow {
    std::string id;
    QWidget* row;
    QLabel* symbol;
    QLabel* name;
    QPushButton* button;
    bool connected = false;
  };

  std::string L(std::string_view english, std::string_view vietnamese,
                const std::vector<std::string>& args = {}) const;
  // Reads whether each client is connected, then shows the rows.
  void readRows();
  void readHookSwitches();
  void showRows();
  void addCommandRow(QWidget* holder, const MCPCommandClient& client, bool named);
  void copyCommand(const std::string& command);
  void showMessage();

  PallisAppInfo info_;
  PallisDesktop desktop_;
  bool blocked_;
  std::optional<std::string> message_;
  int refresh_ = 0;
  std::vector<ClientRow> rows_;
  // The hook switches, by client id.
  std::vector<std::pair<std::string, PallisSwitch*>> hookSwitches_;
  QLabel* status_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_CONNECT_AI_VIEW_H_
