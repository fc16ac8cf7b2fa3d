#include "app/windows/why_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "app/awake_model.h"
#include "engine/velk_info.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_surface.h"
#include "interface/fenn_text_style.h"
#include "platform/process_signal.h"
#include "platform/running_apps.h"
#include "platform/user_folders.h"

namespace solvane {

namespace {

// The processes that hold a block while something plays sound: the original platform's audio
// daemon and the Linux sound servers.
constexpr std::array<std::string_view, 5> kSoundServers{"coreaudiod", "pipewire", "pipewire-pulse",
                                                        "pulseaudio", "wireplumber"};
// A command-line keep-awake tool whose holds carry no description, which a person knows by its own
// name.
constexpr std::array<std::string_view, 1> kPeerTools{"caffeinate"};
// A command-line tool whose holds say who took them and why: shown by those words like any holder.
constexpr std::string_view kDescribingTool = "systemd-inhibit";

template <size_t N>
bool isOneOf(const std::string& process, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), process) != names.end();
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string holder(const PowerAssertionInfo& record, const WhySources& sources, const AppLanguage& L) {
  if (std::optional<std::string> app = record.onBehalfOf()) {
    if (*app == VelkInfo::appID) return std::string(VelkInfo::appName);
    if (sources.applicationName) {
      std::optional<std::string> name = sources.applicationName(*app);
      if (name && !name->empty()) return *name;
    }
    return *app;
  }
  if (record.pid == sources.ownPID) return std::string(VelkInfo::appName);
  if (record.process == kDescribingTool && record.holderName && !record.holderName->empty()) {
    return *record.holderName;
  }
  if (isOneOf(record.process, kSoundServers)) {
    return L("Sound output (an app is playing audio)", "Loa / âm thanh (có app đang phát)");
  }
  return record.process;
}

std::string reason(const PowerAssertionInfo& record, const AppLanguage& L) {
  if (isOneOf(record.process, kSoundServers) || isOneOf(record.process, kPeerTools)) return {};
  const std::string lower = QString::fromStdString(record.name).toLower().toStdString();
  if (contains(lower, "playing audio") || contains(lower, "audio"))
    return L("playing audio", "đang phát âm thanh");
  if (contains(lower, "video")) return L("playing video", "đang phát video");
  if (contains(lower, "download")) return L("downloading", "đang tải");
  if (contains(lower, "caffeinate"))
    return L("caffeinate command (Terminal / script)", "lệnh caffeinate (Terminal / script)");
  return record.name;
}

// One line per holder, each line once, in the records' order.
std::string linesOf(const std::vector<const PowerAssertionInfo*>& records, const WhySources& sources,
                    const AppLanguage& L) {
  std::vector<std::string> kept;
  for (const PowerAssertionInfo* record : records) {
    std::string line = "\u2022 " + holder(*record, sources, L);
    if (std::string detail = reason(*record, L); !detail.empty()) line += " \u2014 " + detail;
    if (std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(std::move(line));
  }
  std::string joined;
  for (const std::string& line : kept) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

}  // namespace

WhySources WhySources::live() {
  // The desktop entries are read once per explanation, and only when a hold names an application.
  auto entries = std::make_shared<std::optional<std::vector<platform::DesktopEntry>>>();
  return {AssertionReader::current(), platform::ownProcessID(),
          [entries](const std::string& id) -> std::optional<std::string> {
            if (!*entries)
              *entries =
                  platform::desktopEntries(platform::applicationFolders(), platform::preferredLanguages());
            return platform::installedApplicationName(**entries, id);
          }};
}

std::string WhyView::humanText(const std::string& statusLine, const WhySources& sources,
                               const AppLanguage& L) {
  std::vector<const PowerAssertionInfo*> system;
  std::vector<const PowerAssertionInfo*> display;
  std::vector<const PowerAssertionInfo*> lid;
  for (const PowerAssertionInfo& record : sources.records) {
    if (record.blocksSystemSleep()) system.push_back(&record);
    if (record.blocksDisplaySleep()) display.push_back(&record);
    if (record.blocksLidSleep()) lid.push_back(&record);
  }
  std::string text = std::string(VelkInfo::appName) + ": " + statusLine + "\n\n";
  if (system.empty() && display.empty() && lid.empty()) {
    return text + L("Nothing is preventing sleep. The computer will sleep normally when idle.",
                    "Không có gì chặn ngủ. Máy sẽ ngủ bình thường khi không dùng.");
  }
  if (!system.empty()) {
    text +=
        L("Keeping the computer awake:", "Đang giữ máy thức:") + "\n" + linesOf(system, sources, L) + "\n\n";
  }
  if (!display.empty()) {
    text +=
        L("Keeping the screen on:", "Đang giữ màn hình sáng:") + "\n" + linesOf(display, sources, L) + "\n\n";
  }
  if (!lid.empty()) {
    text += L("Keeping the computer awake with the lid closed:", "Giữ máy thức cả khi gập máy:") + "\n" +
            linesOf(lid, sources, L);
  }
  return QString::fromStdString(text).trimmed().toStdString();
}

std::string WhyView::title(const AppLanguage& L) {
  return L("What's Keeping My Computer Awake", "Máy đang thức vì gì?");
}

WhyView::WhyView(AwakeModel& model, std::function<WhySources()> sources, QWidget* parent)
    : QWidget(parent), model_(model), sources_(std::move(sources)) {
  const AppLanguage& L = model.language();
  setWindowTitle(QString::fromStdString(title(L)));
  resize(defaultWidth, defaultHeight);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  badge_ = new FennBadgeIcon("moon.zzz", 36, this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setFont(fennFont(FennTextStyle::headline));
  status_->setWordWrap(true);
  header->addWidget(badge_, 0, Qt::AlignVCenter);
  header->addWidget(status_, 1, Qt::AlignVCenter);
  column->addLayout(header);

  text_ = new QPlainTextEdit;
  text_->setObjectName(QStringLiteral("explanation"));
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setFont(fennFont(FennTextStyle::body));
  // The surface behind shows through.
  QPalette clear = text_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  text_->setPalette(clear);
  text_->viewport()->setAutoFillBackground(false);
  auto* padded = new QWidget(this);
  auto* padding = new QVBoxLayout(padded);
  padding->setContentsMargins(12, 12, 12, 12);
  padding->addWidget(text_);
  column->addWidget(fennSurface(padded, 12), 1);

  auto* footer = new QHBoxLayout;
  auto* note = new QLabel(
      QString::fromStdString(L("From systemd-logind inhibitors (systemd-inhibit --list).",
                               "Theo các khoá chặn ngủ của systemd-logind (systemd-inhibit --list).")),
      this);
  note->setFont(fennFont(FennTextStyle::callout));
  note->setForegroundRole(QPalette::PlaceholderText);
  footer->addWidget(note);
  footer->addStretch(1);
  refresh_ = new QPushButton(QString::fromStdString(L("Refresh", "Làm mới")), this);
  refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(refresh_, &QPushButton::clicked, this, &WhyView::load);
  footer->addWidget(refresh_);
  column->addLayout(footer);

  connect(&model_, &AwakeModel::changed, this, &WhyView::refreshHeader);
  refreshHeader();
}

void WhyView::load() {
  model_.tick();
  text_->setPlainText(QString::fromStdString(humanText(model_.statusLine(), sources_(), model_.language())));
  refreshHeader();
}

QString WhyView::text() const { return text_->toPlainText(); }

QString WhyView::headerLine() const { return status_->text(); }

void WhyView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once per opening: a window coming back from being minimised is not opened again.
  if (!event->spontaneous()) load();
}

void WhyView::refreshHeader() {
  badge_->setSystemImage(model_.isAwake() ? "sun.max.fill" : "moon.zzz");
  status_->setText(QString::fromStdString(model_.statusLine()));
}

}  // namespace solvane
