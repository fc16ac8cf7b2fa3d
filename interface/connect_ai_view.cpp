/*
 * Lets the user connect AI clients, copy setup commands and switch the hooks that keep the
 * computer awake. The constructor lists the clients present at that moment and stores a row or
 * switch for each under its id. A click looks the target up again by that id, installs or
 * uninstalls through AIConnect and then reads the state back, so the widgets show what is
 * installed, not what was asked for. Whether the app's location blocks connecting is kept in
 * blocked_, which limits turning things on but not off. Outcomes and error texts reach one status
 * line through message_.
 */
#include "interface/connect_ai_view.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "interface/fenn_banner.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"
#include "interface/pallis_form.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Has no width and forbids a line break at its place. It also marks text that was copied out of a
// command label, which the clipboard handler looks for.
constexpr QChar kWordJoiner(0x2060);

}  // namespace

// Makes the first quoted part of a command unbreakable and leaves the rest as it is; without a
// pair of quotes the text comes back unchanged. For the quoted part "/a b", six characters with
// its quotes, the space becomes a no-break space and five joiners go in between, giving eleven
// characters. The result is for display: a shell would not read it as the same command.
QString ConnectAIView::shownCommand(const std::string& command) {
  const QString text = q(command);
  const qsizetype open = text.indexOf(QLatin1Char('"'));
  // The search starts after the opening quote, which would otherwise be found as its own closing
  // one.
  const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
  if (close < 0) return text;
  // Qt breaks lines after "/" and "-" as well as at spaces; a joiner after each character leaves none.
  QString shown = text.left(open);
  for (qsizetype i = open; i <= close; ++i) {
    shown += text[i] == QLatin1Char(' ') ? QChar(QChar::Nbsp) : text[i];
    if (i < close) shown += kWordJoiner;
  }
  return shown + text.mid(close + 1);
}

// Undoes shownCommand, provided the command had no joiner or no-break space of its own. It works
// on any piece of a shown command too, as it needs no quotes.
QString ConnectAIView::plainCommand(QString shown) {
  shown.remove(kWordJoiner);
  shown.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
  return shown;
}

// With no problem the optional is empty and equals neither value, so the result is false. Any
// location problem not named here brings the banner but leaves connecting possible.
bool ConnectAIView::blocksConnect(const std::filesystem::path& bundle) {
  const std::optional<AIConnect::LocationProblem> problem = AIConnect::appLocation(bundle).problem;
  return problem == AIConnect::LocationProblem::runningFromDiskImage ||
         problem == AIConnect::LocationProblem::translocated;
}

std::string ConnectAIView::L(std::string_view english, std::string_view vietnamese,
                             const std::vector<std::string>& args) const {
  return pallisResolve(english, vietnamese, desktop_.vietnamese, args);
}

// blocked_ is computed from desktop_.bundle, so desktop_ must be declared before blocked_ in the
// class: members are initialised in the order of declaration, not of this list. The parameters are
// moved from by then, so the body reads the members.
ConnectAIView::ConnectAIView(PallisAppInfo info, PallisDesktop desktop, QWidget* parent)
    : QWidget(parent),
      info_(std::move(info)),
      desktop_(std::move(desktop)),
      blocked_(blocksConnect(desktop_.bundle)),
      status_(new QLabel) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* form = new PallisForm(this);
  column->addWidget(form);

  // The English text has two %@ and is given the name twice; the Vietnamese reuses %1$@ for both
  // places.
  auto* intro =
      new QLabel(q(L("Let AI assistants use %@. They run its actions on this computer — nothing is "
                     "uploaded by %@.",
                     "Cho trợ lý AI dùng %1$@. AI gọi các hành động ngay trên máy này — %1$@ không tải gì "
                     "lên mạng.",
                     {info_.appName, info_.appName})));
  intro->setObjectName(QStringLiteral("intro"));
  intro->setFont(fennFont(FennTextStyle::callout));
  intro->setForegroundRole(QPalette::PlaceholderText);
  intro->setWordWrap(true);
  form->addSection()->addRow(intro);

  // Every location problem gets the banner; only some of them block connecting.
  if (AIConnect::appLocation(desktop_.bundle).problem) {
    auto* banner = new FennBanner(
        FennStatusKind::warning, L("Install %@ first", "Hãy cài %1$@ trước", {info_.appName}),
        {.detail = L("Install %@ (for example under /opt or ~/.local), open it from there, then "
                     "connect. Otherwise your AI app may lose track of it after a restart.",
                     "Cài %1$@ (ví dụ vào /opt hoặc ~/.local), mở lại từ đó rồi mới bấm Kết nối. "
                     "Nếu không, app AI có thể mất dấu sau khi khởi động lại.",
                     {info_.appName})});
    banner->setObjectName(QStringLiteral("locationBanner"));
    form->addFooter(banner);
  }

  PallisFormSection* apps = form->addSection(L("Apps", "Ứng dụng AI"));
  for (const MCPClientTarget& target : MCPClientTarget::all()) {
    if (!target.isPresent()) continue;
    // The connected state is not known yet; readRows fills it in at the end of the constructor.
    ClientRow client{target.id, new QWidget, nullptr, nullptr, nullptr};
    auto* line = new QHBoxLayout(client.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    client.symbol = new QLabel(client.row);
    client.symbol->setObjectName(QStringLiteral("symbol"));
    client.name = new QLabel(q(target.displayName), client.row);
    client.name->setObjectName(QStringLiteral("name"));
    client.button = new QPushButton(client.row);
    client.button->setObjectName(QStringLiteral("toggle"));
    line->addWidget(client.symbol);
    line->addWidget(client.name, 1);
    line->addWidget(client.button);
    // Taken before push_back, so it is the position this row will get. The handler keeps the
    // position because `client` is a local that is copied into rows_ and then gone; rows must
    // therefore never be removed or reordered.
    const size_t index = rows_.size();
    connect(client.button, &QPushButton::clicked, this, [this, index] {
      // The targets are built anew: their hint follows the language and their file the home folder.
      for (const MCPClientTarget& current : MCPClientTarget::all()) {
        // The direction comes from the state last read, the one the button's text shows. The loop
        // does not stop at a match, so ids have to be unique or one click would act twice.
        if (current.id == rows_[index].id) toggle(current, rows_[index].connected);
      }
    });
    apps->addRow(client.row);
    rows_.push_back(client);
  }

  PallisFormSection* code = form->addSection(L("Claude Code / terminal", "Claude Code / Terminal"));
  std::vector<MCPCommandClient> commands =
      MCPCommandClient::all(info_.mcpServerName, AIConnect::bundledCLI(info_.cliName, desktop_.bundle));
  // Has to come before the loop below, whose commands.size() > 1 must count the present clients
  // alone.
  std::erase_if(commands, [](const MCPCommandClient& client) { return !client.isPresent(); });
  // Claude Code alone is named by the header; with others beside it every command is named.
  for (const MCPCommandClient& client : commands) {
    auto* holder = new QWidget;
    addCommandRow(holder, client, commands.size() > 1);
    code->addRow(holder);
  }
  // A command selected in its label and copied (or pasted with the middle button) is the command
  // itself, without the characters that hold its path together on screen.
  QStringList shown;
  for (const MCPCommandClient& client : commands) shown << q(client.command);
  // The handler owns its copy of the commands, since the local list ends with the constructor. The
  // clipboard outlives this view, and `this` as context ends the connection in time.
  connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [shown](QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text(mode);
    // This also ends the recursion: setText below raises the signal again, but the plain text has
    // no joiner and returns here.
    if (!text.contains(kWordJoiner)) return;
    const QString plain = plainCommand(text);
    // A partial selection counts as well, such as the path alone. Text from elsewhere that happens
    // to hold a joiner is in none of the commands and stays untouched.
    if (std::ranges::any_of(shown, [&](const QString& command) { return command.contains(plain); })) {
      clipboard->setText(plain, mode);
    }
  });

  // Clients that run hooks report their work themselves: the computer stays awake exactly while they do.
  std::vector<HookClientTarget> hookClients = HookClientTarget::all();
  std::erase_if(hookClients, [](const HookClientTarget& client) { return !client.isPresent(); });
  if (!hookClients.empty()) {
    PallisFormSection* agents = form->addSection(L("Agents", "Agent"));
    for (const HookClientTarget& client : hookClients) {
      auto* on = new PallisSwitch;
      on->setObjectName(q("hooks-" + client.id));
      agents->addRow(L("Keep awake while %@ works", "Giữ máy thức khi %1$@ làm việc", {client.displayName}),
                     on);
      connect(on, &PallisSwitch::clicked, this, [this, id = client.id](bool wanted) {
        // Built anew: the file follows the home folder.
        for (const HookClientTarget& current : HookClientTarget::all()) {
          if (current.id == id) setHooks(current, wanted);
        }
      });
      hookSwitches_.emplace_back(client.id, on);
    }
  }

  status_->setObjectName(QStringLiteral("status"));
  status_->setFont(fennFont(FennTextStyle::callout));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setContentsMargins(12, 0, 12, 0);
  form->addFooter(status_);

  // The reads come last because they fill in the rows and switches made above.
  readRows();
  readHookSwitches();
  showMessage();
}

// Sets every switch from what is installed. The checked state has to be set first, since the
// enabled state depends on it: at a blocking location a switch that is on can be used, and once
// turned off it is disabled.
void ConnectAIView::readHookSwitches() {
  const std::filesystem::path tool = AIConnect::bundledCLI(info_.cliName, desktop_.bundle);
  for (const HookClientTarget& target : HookClientTarget::all()) {
    for (const auto& [id, on] : hookSwitches_) {
      if (id != target.id) continue;
      on->setChecked(AIConnect::hooksInstalled(tool, target));
      // As with connecting: a path that will vanish is never written; turning off always works.
      on->setEnabled(on->isChecked() || !blocked_);
    }
  }
}

// The message is set after the call, so success is reported only if nothing was thrown. The
// switches are read again in both cases, which puts a switch back when its change failed.
void ConnectAIView::setHooks(const HookClientTarget& target, bool on) {
  const std::filesystem::path tool = AIConnect::bundledCLI(info_.cliName, desktop_.bundle);
  try {
    if (on) {
      AIConnect::installHooks(tool, target);
      message_ = L("%@ keeps the computer awake while it works, from its next session.",
                   "%1$@ sẽ giữ máy thức khi làm việc, từ phiên sau.", {target.displayName});
    } else {
      AIConnect::uninstallHooks(tool, target);
      message_ = L("%@ no longer keeps the computer awake.", "%1$@ thôi giữ máy thức.", {target.displayName});
    }
  } catch (const std::exception& error) {
    message_ = error.what();
  }
  readHookSwitches();
  showMessage();
}

// Fills holder with an optional client name and, below it, the command with its copy button. The
// suffix keeps object names apart: an id "abc" gives "command-abc" and "copyCommand-abc".
void ConnectAIView::addCommandRow(QWidget* holder, const MCPCommandClient& client, bool named) {
  // Claude Code's row keeps the plain names; the others carry their client's id.
  const std::string suffix = client.id == "claude-code" ? "" : "-" + client.id;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  if (named) {
    auto* name = new QLabel(q(client.displayName), holder);
    name->setObjectName(q("commandClient" + suffix));
    name->setFont(fennFont(FennTextStyle::callout));
    name->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(name);
  }
  auto* commandLine = new QHBoxLayout;
  commandLine->setContentsMargins(0, 0, 0, 0);
  commandLine->setSpacing(12);
  column->addLayout(commandLine);
  auto* command = new QLabel(shownCommand(client.command), holder);
  // Without this QLabel guesses the format and could take a command for rich text.
  command->setTextFormat(Qt::PlainText);
  command->setObjectName(q("command" + suffix));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Slightly smaller than the body text: a body size of 10 points gives 8.5.
  mono.setPointSizeF(fennFont(FennTextStyle::body).pointSizeF() * 0.85);
  command->setFont(mono);
  command->setWordWrap(true);
  if (blocked_) {
    // Dimmed and not selectable: a command for a vanishing path must not be copied.
    command->setTextInteractionFlags(Qt::NoTextInteraction);
    QColor tertiary = command->palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.3f);
    fennSetTextColour(command, tertiary);
  } else {
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  auto* copy = new QPushButton(q(L("Copy Command", "Chép lệnh")), holder);
  copy->setObjectName(q("copyCommand" + suffix));
  copy->setEnabled(!blocked_);
  // The copy buttons all read the same, so the client's name is added for screen readers.
  copy->setAccessibleName(copy->text() + QLatin1Char(' ') + q(client.displayName));
  // Captures the real command, not the label's text with its joiners, and by value, because
  // `client` refers to a list that ends with the constructor.
  connect(copy, &QPushButton::clicked, this, [this, text = client.command] { copyCommand(text); });
  commandLine->addWidget(command, 1);
  commandLine->addWidget(copy, 0, Qt::AlignVCenter);
}

// Updates the connected flag of each row from its target, then redraws. A row whose id is no
// longer listed keeps its last state.
void ConnectAIView::readRows() {
  for (const MCPClientTarget& target : MCPClientTarget::all()) {
    for (ClientRow& client : rows_) {
      if (client.id == target.id) client.connected = AIConnect::isInstalled(info_.mcpServerName, target);
    }
  }
  showRows();
}

// Draws the rows from the stored flags without touching a file, so it can run on every palette
// change.
void ConnectAIView::showRows() {
  const FennResolved theme = FennTheme::resolve(this);
  for (ClientRow& client : rows_) {
    // The name carries the number of the current refresh: "abc-2" becomes "abc-3" after the next
    // attempt, so a lookup by the old name finds nothing.
    client.row->setObjectName(q(client.id + "-" + std::to_string(refresh_)));
    // Solid marks, a tick or a bar: an empty ring would read as a radio button left unselected.
    const QColor colour =
        client.connected ? fennColor(theme.status(FennStatusKind::success)) : theme.secondary();
    // The symbol is a square as high as a line of the name's font.
    const int side = client.name->fontMetrics().height();
    client.symbol->setPixmap(
        QPixmap::fromImage(symbolImage(client.connected ? "checkmark.circle.fill" : "minus.circle.fill", side,
                                       colour, devicePixelRatioF())));
    client.symbol->setFixedSize(side, side);
    const QString state =
        q(client.connected ? L("Connected", "Đã kết nối") : L("Not connected", "Chưa kết nối"));
    // Puts into words what the picture shows by shape and colour alone.
    client.symbol->setToolTip(state);
    client.symbol->setAccessibleName(state);
    client.button->setText(q(client.connected ? L("Disconnect", "Ngắt kết nối") : L("Connect", "Kết nối")));
    client.button->setEnabled(client.connected || !blocked_);
    // Reads the button's text, so it has to follow setText above.
    client.button->setAccessibleName(client.button->text() + QLatin1Char(' ') + client.name->text());
  }
}

// `installed` is the state before the click: true disconnects, false connects. As it is passed by
// value, the re-read at the end cannot change it midway.
void ConnectAIView::toggle(const MCPClientTarget& target, bool installed) {
  try {
    if (installed) {
      AIConnect::uninstall(info_.mcpServerName, target);
      message_ = L("Disconnected from %@.", "Đã ngắt kết nối %1$@.", {target.displayName});
    } else {
      AIConnect::install(info_.mcpServerName, AIConnect::bundledCLI(info_.cliName, desktop_.bundle), {"mcp"},
                         target);
      message_ = L("Connected to %@.", "Đã kết nối %1$@.", {target.displayName}) + " " + target.restartHint;
    }
  } catch (const std::exception& error) {
    message_ = error.what();
  }
  // Counted up before readRows, which names the rows with it, and after failed attempts too.
  ++refresh_;
  readRows();
  showMessage();
}

// The text set here is the plain command, so the clipboard handler finds no joiner and leaves it
// alone. setText without a mode fills the ordinary clipboard, not the middle-button selection.
void ConnectAIView::copyCommand(const std::string& command) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(q(command));
  message_ = L("Copied. Paste it into Terminal.", "Đã chép. Dán vào Terminal.");
  showMessage();
}

// Without a message the label is hidden, not just emptied, so it takes no room in the layout.
void ConnectAIView::showMessage() {
  status_->setText(q(message_.value_or("")));
  status_->setVisible(message_.has_value());
}

void ConnectAIView::changeEvent(QEvent* event) {
  // The status colours follow the scheme; the files are read again only after an attempt.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) showRows();
  // Passed on in every case, so that QWidget still does its own handling.
  QWidget::changeEvent(event);
}

}  // namespace solvane
