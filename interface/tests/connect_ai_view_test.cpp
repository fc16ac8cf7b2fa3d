// The AI tab against a scratch home folder, so it reads and writes real client files that are ours.
#include "interface/connect_ai_view.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "interface/fenn_banner.h"
#include "interface/pallis_form.h"
#include "interface/testing/settings_testing.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

using test_support::readFile;

class ConnectAIViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<ConnectAIView> make(const fs::path& bundle, bool vietnamese = false) {
    return std::make_unique<ConnectAIView>(test_support::sampleAppInfo(), desktop_.make(vietnamese, bundle));
  }

  fs::path claudeConfig() const { return home_.path() / ".config/Claude/claude_desktop_config.json"; }
  fs::path cursorConfig() const { return home_.path() / ".cursor/mcp.json"; }

  static QWidget* row(const ConnectAIView& view, const std::string& id) {
    return view.findChild<QWidget*>(QString::fromStdString(id));
  }
  static QPushButton* toggle(const ConnectAIView& view, const std::string& id) {
    QWidget* found = row(view, id);
    return found ? found->findChild<QPushButton*>(QStringLiteral("toggle")) : nullptr;
  }
  static std::string status(const ConnectAIView& view) {
    auto* label = view.findChild<QLabel*>(QStringLiteral("status"));
    return label->isHidden() ? std::string() : label->text().toStdString();
  }
  // The command a label shows, as the user reads it.
  static std::string commandOf(const ConnectAIView& view, const QString& name) {
    return ConnectAIView::plainCommand(view.findChild<QLabel*>(name)->text()).toStdString();
  }
  static JSONValue::Object servers(const fs::path& file) {
    const JSONValue config = JSONValue::parse(readFile(file));
    return *config.asObject()->at("mcpServers").asObject();
  }

  test_support::RecordingDesktop desktop_;
  ScratchFolder home_;
  ScopedEnvironment homeVariable_{"HOME", home_.path().string()};
};

TEST_F(ConnectAIViewTest, ConnectWritesTheEntryWithABackupAndDisconnectRemovesIt) {
  fs::create_directories(claudeConfig().parent_path());
  const std::string original = R"({"mcpServers": {"other": {"command": "/bin/other"}}, "theme": "dark"})";
  std::ofstream(claudeConfig()) << original;
  auto view = make("/opt/Solvane.app");
  EXPECT_EQ(view->refreshCount(), 0);
  ASSERT_NE(toggle(*view, "claude-desktop-0"), nullptr);
  ASSERT_NE(toggle(*view, "cursor-0"), nullptr);
  EXPECT_EQ(toggle(*view, "claude-desktop-0")->text(), "Connect");
  EXPECT_EQ(status(*view), "");

  toggle(*view, "claude-desktop-0")->click();
  EXPECT_EQ(view->refreshCount(), 1);
  EXPECT_EQ(status(*view), "Connected to Claude Desktop. " + MCPClientTarget::claudeDesktop().restartHint);
  JSONValue::Object entries = servers(claudeConfig());
  ASSERT_TRUE(entries.contains("solvane"));
  EXPECT_EQ(entries.at("solvane"), JSONValue::object({{"command", "/opt/Solvane.app/Contents/MacOS/solvane"},
                                                      {"args", JSONValue::Array{"mcp"}}}));
  EXPECT_TRUE(entries.contains("other"));
  EXPECT_EQ(readFile(fs::path(claudeConfig()) += ".bak"), original);
  // Every row was read again under a new name; Cursor has no file and stays unconnected.
  EXPECT_EQ(row(*view, "claude-desktop-0"), nullptr);
  EXPECT_EQ(toggle(*view, "claude-desktop-1")->text(), "Disconnect");
  EXPECT_EQ(toggle(*view, "cursor-1")->text(), "Connect");
  EXPECT_FALSE(fs::exists(cursorConfig()));

  toggle(*view, "claude-desktop-1")->click();
  EXPECT_EQ(view->refreshCount(), 2);
  EXPECT_EQ(status(*view), "Disconnected from Claude Desktop.");
  entries = servers(claudeConfig());
  EXPECT_FALSE(entries.contains("solvane"));
  EXPECT_TRUE(entries.contains("other"));
  EXPECT_EQ(toggle(*view, "claude-desktop-2")->text(), "Connect");
}

// Connected from an installed copy, clients are given the tool's link on the search path, which
// outlives upgrades and moves; an entry an older copy left in the bundle under /opt gives way to it.
TEST_F(ConnectAIViewTest, FromAnInstallTheClientsGetTheToolsLinkInsteadOfAnOlderPath) {
  const fs::path prefix = home_.path() / ".local";
  test_support::writeFile(prefix / "lib/solvane/solvane", "tool");
  fs::create_directories(prefix / "bin");
  fs::create_symlink("../lib/solvane/solvane", prefix / "bin/solvane");
  const std::string link = (prefix / "bin/solvane").string();
  fs::create_directories(cursorConfig().parent_path());
  std::ofstream(cursorConfig()) << R"({"mcpServers": {"Solvane": {"command": )"
                                   R"("/opt/Solvane.app/Contents/MacOS/solvane", "args": ["mcp"]}}})";
  auto view = make(prefix / "lib/solvane");
  EXPECT_EQ(commandOf(*view, QStringLiteral("command")),
            "claude mcp add --scope user solvane -- \"" + link + "\" mcp");

  toggle(*view, "cursor-0")->click();
  EXPECT_EQ(servers(cursorConfig()),
            JSONValue::Object(
                {{"solvane", JSONValue::object({{"command", link}, {"args", JSONValue::Array{"mcp"}}})}}));
  EXPECT_EQ(toggle(*view, "cursor-1")->text(), "Disconnect");
}

// Qt breaks lines after "/" and "-" too: the command's label may wrap between its words at any width,
// never inside the path; what is selected and copied of it is the command as typed.
TEST_F(ConnectAIViewTest, TheCommandWrapsBetweenItsWordsNeverInsideThePath) {
  const fs::path bundle = home_.path() / ".local/My Apps-2/Solvane.app";
  auto view = make(bundle);
  auto* label = view->findChild<QLabel*>(QStringLiteral("command"));
  const std::string command =
      "claude mcp add --scope user solvane -- \"" + (bundle / "Contents/MacOS/solvane").string() + "\" mcp";
  ASSERT_EQ(ConnectAIView::plainCommand(label->text()).toStdString(), command);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);

  const QString shown = label->text();
  const qsizetype open = shown.indexOf(QLatin1Char('"'));
  const qsizetype close = shown.lastIndexOf(QLatin1Char('"'));
  for (int width = 40; width <= 1200; width += 20) {
    SCOPED_TRACE(width);
    QTextDocument document;
    document.setDefaultFont(label->font());
    // As a word-wrapping label lays out its text.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(shown);
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
    QTextLayout* layout = document.firstBlock().layout();
    for (int line = 1; line < layout->lineCount(); ++line) {
      const int start = layout->lineAt(line).textStart();
      EXPECT_TRUE(start <= open || start > close) << "a line starts at " << start;
    }
  }

  // What a selection of the label puts on the clipboard, and what another program put there.
  QApplication::clipboard()->setText(shown);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), command);
  QApplication::clipboard()->setText(shown.mid(open, close - open + 1));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "\"" + (bundle / "Contents/MacOS/solvane").string() + "\"");
  const QString foreign = QStringLiteral("not\u2060ours");
  QApplication::clipboard()->setText(foreign);
  EXPECT_EQ(QApplication::clipboard()->text(), foreign);
}

// The marks beside the clients are status, not controls: solid inside where an unselected radio button
// is an empty ring, the connected one in the success colour, and each says its state in words.
TEST_F(ConnectAIViewTest, ClientMarksReadAsStatus) {
  auto view = make("/opt/Solvane.app");
  toggle(*view, "claude-desktop-0")->click();
  struct Case {
    const char* row;
    const char* state;
  };
  for (const Case& c : {Case{"claude-desktop-1", "Connected"}, Case{"cursor-1", "Not connected"}}) {
    SCOPED_TRACE(c.row);
    ASSERT_NE(row(*view, c.row), nullptr);
    auto* mark = row(*view, c.row)->findChild<QLabel*>(QStringLiteral("symbol"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->accessibleName(), c.state);
    EXPECT_EQ(mark->toolTip(), c.state);
    const QImage image = mark->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    // Halfway between the centre and the top edge, inside the disc and off the glyph cut from it, as solid
    // as the mark's colour (an empty ring is clear there).
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) solid = std::max(solid, qAlpha(image.pixel(x, y)));
    }
    EXPECT_GT(solid, 100);
    EXPECT_GE(qAlpha(image.pixel(image.width() / 2, image.height() / 4)), solid * 9 / 10);
  }
}

TEST_F(ConnectAIViewTest, AFileThatIsNotAnObjectIsLeftAlone) {
  struct Case {
    const char* name;
    std::string contents;
    std::optional<std::string> status;  // none: the parser's own message
  };
  const std::vector<Case> cases{
      {.name = "an array",
       .contents = R"(["not", "servers"])",
       .status = "mcp.json is not a JSON object; not touching it."},
      {.name = "broken JSON", .contents = R"({"mcpServers": {)", .status = std::nullopt},
  };
  fs::create_directories(cursorConfig().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(cursorConfig()) << c.contents;
    auto view = make("/opt/Solvane.app");
    toggle(*view, "cursor-0")->click();
    if (c.status) {
      EXPECT_EQ(status(*view), *c.status);
    } else {
      EXPECT_FALSE(status(*view).empty());
      EXPECT_EQ(status(*view).find("Connected"), std::string::npos);
    }
    EXPECT_EQ(readFile(cursorConfig()), c.contents);
    EXPECT_FALSE(fs::exists(fs::path(cursorConfig()) += ".bak"));
    EXPECT_EQ(view->refreshCount(), 1);
    EXPECT_EQ(toggle(*view, "cursor-1")->text(), "Connect");
    EXPECT_TRUE(toggle(*view, "cursor-1")->isEnabled());
  }
}

// A dotfiles setup: the client file is a link into another folder, and it holds entries of the user's
// whose numbers a float would round (2^53 + 1, 30 digits) or respell (1.0).
TEST_F(ConnectAIViewTest, ALinkedFileKeepsItsLinkAndTheOtherEntriesNumbers) {
  const fs::path dotfiles = home_.path() / "dotfiles" / "cursor-mcp.json";
  const std::string original =
      "{\n"
      "  \"mcpServers\": {\n"
      "    \"other\": {\n"
      "      \"command\": \"/bin/other\",\n"
      "      \"timeout\": 1.0\n"
      "    }\n"
      "  },\n"
      "  \"seed\": 9007199254740993,\n"
      "  \"serial\": 123456789012345678901234567890\n"
      "}";
  fs::create_directories(dotfiles.parent_path());
  std::ofstream(dotfiles) << original;
  fs::create_directories(cursorConfig().parent_path());
  fs::create_symlink(dotfiles, cursorConfig());
  auto view = make("/opt/Solvane.app");

  toggle(*view, "cursor-0")->click();
  EXPECT_EQ(status(*view), "Connected to Cursor. " + MCPClientTarget::cursor().restartHint);
  EXPECT_TRUE(fs::is_symlink(cursorConfig()));
  EXPECT_TRUE(servers(dotfiles).contains("solvane"));
  const std::string connected = readFile(dotfiles);
  for (const char* kept : {"\"timeout\": 1.0\n", "\"seed\": 9007199254740993,\n",
                           "\"serial\": 123456789012345678901234567890\n"}) {
    SCOPED_TRACE(kept);
    EXPECT_NE(connected.find(kept), std::string::npos);
  }
  EXPECT_EQ(readFile(fs::path(cursorConfig()) += ".bak"), original);

  toggle(*view, "cursor-1")->click();
  EXPECT_EQ(status(*view), "Disconnected from Cursor.");
  EXPECT_TRUE(fs::is_symlink(cursorConfig()));
  EXPECT_EQ(readFile(dotfiles), original);
}

TEST_F(ConnectAIViewTest, TheBundlesLocationDecidesWhatIsOffered) {
  struct Case {
    const char* name;
    fs::path bundle;
    bool banner;
    bool blocked;
  };
  const std::vector<Case> cases{
      {.name = "installed under /opt", .bundle = "/opt/Solvane.app", .banner = false, .blocked = false},
      {.name = "installed under ~/.local",
       .bundle = home_.path() / ".local/lib/Solvane.app",
       .banner = false,
       .blocked = false},
      {.name = "in Downloads",
       .bundle = home_.path() / "Downloads/Solvane.app",
       .banner = true,
       .blocked = false},
      {.name = "a mounted stick", .bundle = "/media/an/USB/Solvane.app", .banner = true, .blocked = true},
      {.name = "a running AppImage",
       .bundle = "/tmp/.mount_SolvaXy12/Solvane.app",
       .banner = true,
       .blocked = true},
  };
  // Claude Desktop is already connected, so its row offers Disconnect.
  fs::create_directories(claudeConfig().parent_path());
  std::ofstream(claudeConfig())
      << R"({"mcpServers": {"solvane": {"command": "/old/solvane", "args": ["mcp"]}}})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConnectAIView::blocksConnect(c.bundle), c.blocked);
    auto view = make(c.bundle);
    auto* banner = view->findChild<FennBanner*>(QStringLiteral("locationBanner"));
    EXPECT_EQ(banner != nullptr, c.banner);
    if (banner) {
      EXPECT_EQ(banner->kind(), FennStatusKind::warning);
    }
    EXPECT_EQ(toggle(*view, "cursor-0")->isEnabled(), !c.blocked) << "Connect";
    EXPECT_TRUE(toggle(*view, "claude-desktop-0")->isEnabled()) << "Disconnect is never blocked";
    EXPECT_EQ(toggle(*view, "claude-desktop-0")->text(), "Disconnect");
    auto* command = view->findChild<QLabel*>(QStringLiteral("command"));
    EXPECT_EQ(commandOf(*view, QStringLiteral("command")),
              "claude mcp add --scope user solvane -- \"" + (c.bundle / "Contents/MacOS/solvane").string() +
                  "\" mcp");
    EXPECT_EQ(command->textInteractionFlags() == Qt::NoTextInteraction, c.blocked) << "selectable";
    const QColor ink = command->palette().color(QPalette::WindowText);
    EXPECT_EQ(ink.alphaF() < 0.5f, c.blocked) << "dimmed";
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("copyCommand"))->isEnabled(), !c.blocked);
  }
}

TEST_F(ConnectAIViewTest, CopyCommandPutsTheCommandOnTheClipboard) {
  auto view = make("/opt/Solvane.app");
  toggle(*view, "cursor-0")->click();
  ASSERT_EQ(view->refreshCount(), 1);
  QApplication::clipboard()->setText(QStringLiteral("something else"));
  view->findChild<QPushButton*>(QStringLiteral("copyCommand"))->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "claude mcp add --scope user solvane -- \"/opt/Solvane.app/Contents/MacOS/solvane\" mcp");
  EXPECT_EQ(status(*view), "Copied. Paste it into Terminal.");
  EXPECT_EQ(view->refreshCount(), 1) << "copying leaves the rows as they are";
  EXPECT_NE(toggle(*view, "cursor-1"), nullptr);
}

// VS Code, Windsurf and Gemini CLI get a row, and Codex CLI and Gemini CLI a command, only once their
// folder shows they are installed; each row then connects and disconnects that client's own file.
TEST_F(ConnectAIViewTest, InstalledClientsGetARowAndACommand) {
  struct Case {
    std::string id;
    std::string name;
    fs::path file;
    std::string serversKey;
    JSONValue entry;
  };
  const std::string tool = "/opt/Solvane.app/Contents/MacOS/solvane";
  const std::vector<Case> cases{
      {.id = "vscode",
       .name = "VS Code",
       .file = home_.path() / ".config/Code/User/mcp.json",
       .serversKey = "servers",
       .entry = JSONValue::object({{"type", "stdio"}, {"command", tool}, {"args", JSONValue::Array{"mcp"}}})},
      {.id = "windsurf",
       .name = "Windsurf",
       .file = home_.path() / ".codeium/windsurf/mcp_config.json",
       .serversKey = "mcpServers",
       .entry = JSONValue::object({{"command", tool}, {"args", JSONValue::Array{"mcp"}}})},
      {.id = "gemini-cli",
       .name = "Gemini CLI",
       .file = home_.path() / ".gemini/settings.json",
       .serversKey = "mcpServers",
       .entry = JSONValue::object({{"command", tool}, {"args", JSONValue::Array{"mcp"}}})},
  };
  {
    auto view = make("/opt/Solvane.app");
    for (const Case& c : cases) EXPECT_EQ(row(*view, c.id + "-0"), nullptr) << c.id;
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("copyCommand-codex")), nullptr);
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("copyCommand-gemini-cli")), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("commandClient")), nullptr)
        << "the header names Claude Code";
  }

  fs::create_directories(home_.path() / ".codex");
  fs::create_directories(home_.path() / ".config/Code");
  fs::create_directories(home_.path() / ".codeium/windsurf");
  const std::string original = "{\n  \"theme\": \"dark\",\n  \"zoom\": 1.0\n}";
  std::ofstream(home_.path() / ".codeium/windsurf/mcp_config.json") << original;
  fs::create_directories(home_.path() / ".gemini");
  std::ofstream(home_.path() / ".gemini/settings.json") << original;
  auto view = make("/opt/Solvane.app");
  int refresh = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const bool hadFile = fs::exists(c.file);
    QPushButton* button = toggle(*view, c.id + "-" + std::to_string(refresh));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Connect");
    button->click();
    ++refresh;
    const std::vector<MCPClientTarget> targets = MCPClientTarget::all();
    const auto target = std::ranges::find_if(targets, [&](const MCPClientTarget& t) { return t.id == c.id; });
    EXPECT_EQ(status(*view), "Connected to " + c.name + ". " + target->restartHint);
    const JSONValue config = JSONValue::parse(readFile(c.file));
    EXPECT_EQ(config.asObject()->at(c.serversKey).asObject()->at("solvane"), c.entry);
    EXPECT_EQ(fs::exists(fs::path(c.file) += ".bak"), hadFile);
    if (hadFile) {
      EXPECT_EQ(readFile(fs::path(c.file) += ".bak"), original);
    }

    toggle(*view, c.id + "-" + std::to_string(refresh))->click();
    ++refresh;
    EXPECT_EQ(status(*view), "Disconnected from " + c.name + ".");
    EXPECT_EQ(toggle(*view, c.id + "-" + std::to_string(refresh))->text(), "Connect");
    if (hadFile) {
      // The user's numbers and keys come back; only the emptied servers object stays.
      EXPECT_EQ(JSONValue::parse(readFile(c.file)),
                JSONValue::object({{"mcpServers", JSONValue::object({})}, {"theme", "dark"}, {"zoom", 1.0}}));
      EXPECT_NE(readFile(c.file).find("\"zoom\": 1.0"), std::string::npos);
    }
  }

  struct Command {
    QString suffix;
    std::string name;
    std::string command;
  };
  const std::vector<Command> commands{
      {.suffix = "",
       .name = "Claude Code",
       .command = "claude mcp add --scope user solvane -- \"" + tool + "\" mcp"},
      {.suffix = "-codex", .name = "Codex CLI", .command = "codex mcp add solvane -- \"" + tool + "\" mcp"},
      {.suffix = "-gemini-cli",
       .name = "Gemini CLI",
       .command = "gemini mcp add --scope user solvane \"" + tool + "\" mcp"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(view->findChild<QLabel*>("commandClient" + c.suffix)->text().toStdString(), c.name);
    EXPECT_EQ(commandOf(*view, "command" + c.suffix), c.command);
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    view->findChild<QPushButton*>("copyCommand" + c.suffix)->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.command);
    EXPECT_EQ(status(*view), "Copied. Paste it into Terminal.");
  }

  // From a mounted stick every command is held back, as Claude Code's is.
  auto blocked = make("/media/an/USB/Solvane.app");
  for (const char* name : {"copyCommand", "copyCommand-codex", "copyCommand-gemini-cli"}) {
    EXPECT_FALSE(blocked->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
  }
  EXPECT_FALSE(toggle(*blocked, "vscode-0")->isEnabled());
}

TEST_F(ConnectAIViewTest, TextsInBothLanguages) {
  struct Case {
    bool vietnamese;
    std::vector<std::string> headers;
    std::string intro;
    std::string connect;
    std::string copy;
    std::string bannerTitle;
  };
  const std::vector<Case> cases{
      {.vietnamese = false,
       .headers = {"Apps", "Claude Code / terminal"},
       .intro =
           "Let AI assistants use Solvane. They run its actions on this computer — nothing is uploaded by "
           "Solvane.",
       .connect = "Connect",
       .copy = "Copy Command",
       .bannerTitle = "Install Solvane first"},
      {.vietnamese = true,
       .headers = {"Ứng dụng AI", "Claude Code / Terminal"},
       .intro = "Cho trợ lý AI dùng Solvane. AI gọi các hành động ngay trên máy này — Solvane không tải gì "
                "lên mạng.",
       .connect = "Kết nối",
       .copy = "Chép lệnh",
       .bannerTitle = "Hãy cài Solvane trước"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vietnamese);
    auto view = make("/media/an/USB/Solvane.app", c.vietnamese);
    std::vector<std::string> headers;
    for (QLabel* header : view->findChildren<QLabel*>(QStringLiteral("header")))
      headers.push_back(header->text().toStdString());
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("intro"))->text().toStdString(), c.intro);
    EXPECT_EQ(toggle(*view, "cursor-0")->text().toStdString(), c.connect);
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("copyCommand"))->text().toStdString(), c.copy);
    auto* banner = view->findChild<FennBanner*>(QStringLiteral("locationBanner"));
    ASSERT_NE(banner, nullptr);
    QStringList texts;
    for (QLabel* label : banner->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromStdString(c.bannerTitle))) << texts.join('|').toStdString();
  }
}

}  // namespace
}  // namespace solvane
