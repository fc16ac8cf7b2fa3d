/*
 * Explains in plain text what keeps the computer awake, under a header with the app's own state.
 * humanText sorts the records by what they block or delay, and linesOf turns each group into
 * bullet lines, asking holder for the name and reason for the cause. load ticks the model, calls
 * sources_ for fresh records and replaces the text; it runs when the view is shown and from the
 * Refresh button. The model's changed signal reaches only the header, so the text stays as the
 * last load left it.
 */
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
#include "engine/assertion_name.h"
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

template <size_t N>
bool isOneOf(const std::string& process, const std::array<std::string_view, N>& names) {
  // The whole name must match, case included, which is why "pipewire-pulse" has an entry of its
  // own beside "pipewire".
  return std::find(names.begin(), names.end(), process) != names.end();
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// An application identifier outranks the process: a record held on behalf of another app is not
// ours even when its pid equals ownPID. The pid decides only when no application is named.
bool isOwn(const PowerAssertionInfo& record, const WhySources& sources) {
  std::optional<std::string> app = record.onBehalfOf();
  return app ? *app == VelkInfo::appID : record.pid == sources.ownPID;
}

// The first name that applies wins: this app, the installed application's name, its raw
// identifier, the sound phrase, the name the holder gave itself, and last the process name.
std::string holder(const PowerAssertionInfo& record, const WhySources& sources, const AppLanguage& L) {
  if (isOwn(record, sources)) return std::string(VelkInfo::appName);
  if (std::optional<std::string> app = record.onBehalfOf()) {
    // The lookup may be left unset in WhySources, and calling an empty std::function throws.
    // Without a lookup, or when it finds no name or an empty one, the identifier itself is shown.
    if (sources.applicationName) {
      std::optional<std::string> name = sources.applicationName(*app);
      if (name && !name->empty()) return *name;
    }
    return *app;
  }
  if (isOneOf(record.process, kSoundServers)) {
    return L("Sound output (an app is playing audio)", "Loa / âm thanh (có app đang phát)");
  }
  // The name a logind lock's holder gave itself ("systemd-inhibit --who=...") says more than the
  // process that runs it.
  if (record.holderName && !record.holderName->empty()) return *record.holderName;
  return record.process;
}

// The reason in the holder's own words; a stock phrase only for a holder that gave none, from what
// its own name says it does.
std::string reason(const PowerAssertionInfo& record, const WhySources& sources, const AppLanguage& L) {
  const std::string given =
      isOwn(record, sources) ? std::string(AssertionName::withoutProduct(record.name)) : record.name;
  // Trimming serves only this test: a reason of nothing but blanks counts as none, while any other
  // is returned with its spacing untouched.
  if (!QString::fromStdString(given).trimmed().isEmpty()) return given;
  // For a sound server with no application named, holder already says that sound is playing.
  // Without this return "pulseaudio" would also match "audio" below and the line would say it
  // twice.
  if (isOneOf(record.process, kSoundServers)) return {};
  const std::string named = record.onBehalfOf().value_or(record.holderName.value_or(record.process));
  // Lower case lets "AudioPlayer" match "audio". The tests run in order and the first match
  // decides; a name that matches none yields an empty reason, and linesOf then leaves out the
  // dash.
  const std::string lower = QString::fromStdString(named).toLower().toStdString();
  if (contains(lower, "audio")) return L("playing audio", "đang phát âm thanh");
  if (contains(lower, "video")) return L("playing video", "đang phát video");
  if (contains(lower, "download")) return L("downloading", "đang tải");
  return {};
}

// One line per holder, each line once, in the records' order.
std::string linesOf(const std::vector<const PowerAssertionInfo*>& records, const WhySources& sources,
                    const AppLanguage& L) {
  std::vector<std::string> kept;
  for (const PowerAssertionInfo* record : records) {
    std::string line = "\u2022 " + holder(*record, sources, L);
    if (std::string detail = reason(*record, sources, L); !detail.empty()) line += " \u2014 " + detail;
    // Duplicates are judged on the finished line: two records with the same holder and reason
    // become one line, while one holder with two different reasons keeps two. The linear search
    // preserves the order of the records, which a set would lose.
    if (std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(std::move(line));
  }
  std::string joined;
  // Each line starts with a bullet, so joined is empty only before the first one, and no newline
  // leads or trails.
  for (const std::string& line : kept) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

}  // namespace

WhySources WhySources::live() {
  // The desktop entries are read once per explanation, and only when a hold names an application.
  auto entries = std::make_shared<std::optional<std::vector<platform::DesktopEntry>>>();
  // Copying a std::function copies what its lambda captured; the shared pointer makes all copies
  // of this WhySources use one list of entries.
  return {AssertionReader::current(), platform::ownProcessID(),
          [entries](const std::string& id) -> std::optional<std::string> {
            // Tests whether the list was read, not whether it has entries, so an empty result is
            // not read again.
            if (!*entries)
              *entries =
                  platform::desktopEntries(platform::applicationFolders(), platform::preferredLanguages());
            return platform::installedApplicationName(**entries, id);
          }};
}

std::string WhyView::humanText(const std::string& statusLine, const WhySources& sources,
                               const AppLanguage& L) {
  // The groups point into sources.records, which must stay unchanged until the text is built. They
  // are not exclusive: a record that blocks both system and display sleep is listed under both
  // headings.
  std::vector<const PowerAssertionInfo*> system;
  std::vector<const PowerAssertionInfo*> display;
  std::vector<const PowerAssertionInfo*> lid;
  std::vector<const PowerAssertionInfo*> delay;
  for (const PowerAssertionInfo& record : sources.records) {
    if (record.blocksSystemSleep()) system.push_back(&record);
    if (record.blocksDisplaySleep()) display.push_back(&record);
    if (record.blocksLidSleep()) lid.push_back(&record);
    if (record.delaysSleep()) delay.push_back(&record);
  }
  std::string text = std::string(VelkInfo::appName) + ": " + statusLine + "\n\n";
  // Delays are left out on purpose: with only delaying holds the text says that nothing prevents
  // sleep and then still lists them in the last section.
  if (system.empty() && display.empty() && lid.empty()) {
    text += L("Nothing is preventing sleep. The computer will sleep normally when idle.",
              "Không có gì chặn ngủ. Máy sẽ ngủ bình thường khi không dùng.") +
            "\n\n";
  }
  auto section = [&](const std::string& heading, const std::vector<const PowerAssertionInfo*>& records) {
    if (!records.empty()) text += heading + "\n" + linesOf(records, sources, L) + "\n\n";
  };
  section(L("Keeping the computer awake:", "Đang giữ máy thức:"), system);
  section(L("Keeping the screen on:", "Đang giữ màn hình sáng:"), display);
  section(L("Keeping the computer awake with the lid closed:", "Giữ máy thức cả khi gập máy:"), lid);
  section(L("Delaying sleep briefly (not preventing it):", "Chỉ hoãn ngủ giây lát (không chặn ngủ):"), delay);
  // Drops the blank line that the last paragraph or section leaves at the end.
  return QString::fromStdString(text).trimmed().toStdString();
}

std::string WhyView::title(const AppLanguage& L) {
  return L("What's Keeping My Computer Awake", "Máy đang thức vì gì?");
}

// Fills only the header; sources is first called by load, so creating the view reads no holds. The
// model is kept by reference and must outlive the view.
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

  // Created without a parent: adding it to the padding layout below hands it to padded.
  text_ = new QPlainTextEdit;
  text_->setObjectName(QStringLiteral("explanation"));
  text_->setReadOnly(true);
  // Must follow setReadOnly, which sets interaction flags of its own and would drop selection by
  // keyboard.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Selectable from the keyboard, but nothing to type into: no blinking caret.
  text_->setCursorWidth(0);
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
  // Comes first so that the status line and the holds read below both describe the state after the
  // tick.
  model_.tick();
  // The AI agents that hooks report at work, by name and project.
  const std::string status =
      model_.statusLine() + (model_.agentLine() ? "\n" + *model_.agentLine() : std::string());
  text_->setPlainText(QString::fromStdString(humanText(status, sources_(), model_.language())));
  // Called directly, so the header matches the new text without relying on a changed signal from
  // the tick.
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
