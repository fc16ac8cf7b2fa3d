/*
 * Asks for the time of a scheduled power action by showing the intent's summary sentence with a
 * text field in place of the time. The constructor builds the prompt inside its own floating
 * panel, and present shows it and gives the field the keyboard. Every answer goes through finish,
 * which runs one of the two callbacks, and only once. The typed text is handed on as it is,
 * without being parsed here.
 */
#include "app/panels/when_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/panels/floating_panel.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"

namespace solvane {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 150;
constexpr std::string_view kWhen = "${when}";

// Without a parameter named "when" the last one is used, so the list must not be empty.
const IntentParameter& whenParameter() {
  for (const IntentParameter& parameter : SchedulePowerIntent::parameters()) {
    if (parameter.field == "when") return parameter;
  }
  return SchedulePowerIntent::parameters().back();
}

QString text(std::string_view value) {
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

WhenPrompt::WhenPrompt(const SchedulePowerIntent& intent, const AppLanguage& L,
                       std::function<void(std::string)> done, std::function<void()> cancelled)
    // It waits for typing, so unlike the other panels it takes the focus when shown.
    : QWidget(new FloatingPanel({.size = {kWidth, kHeight}, .takesFocus = true})),
      onDone_(std::move(done)),
      onCancelled_(std::move(cancelled)) {
  // Built as the only child of a fresh panel, which owns it.
  auto* panel = static_cast<FloatingPanel*>(parentWidget());
  panel->setObjectName(QStringLiteral("whenPrompt"));
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new FennBadgeIcon("clock", 40, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  auto* title = new QLabel(text(SchedulePowerIntent::title), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(fennFont(FennTextStyle::headline));
  texts->addWidget(title);

  // The summary sentence with the action in place and the field where the time goes.
  const std::string_view sentence = SchedulePowerIntent::parameterSummary().sentence;
  // In "A ${when} B" the slot is 2 and the text after it starts at 2 + 7 = 9. Without a slot, find
  // gives npos and the whole sentence goes before the field.
  const size_t slot = sentence.find(kWhen);
  auto filled = [&](std::string_view part) {
    // The callback ignores which placeholder it is asked about and gives the action's name for
    // each one.
    return text(fillSummary(
        part, [&](std::string_view) { return std::string(scheduled_action::displayName(intent.action)); }));
  };
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* before = new QLabel(filled(sentence.substr(0, slot)).trimmed(), this);
  before->setObjectName(QStringLiteral("before"));
  before->setFont(fennFont(FennTextStyle::body));
  row->addWidget(before);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("when"));
  const IntentParameter& when = whenParameter();
  field_->setAccessibleName(text(when.title));
  if (when.description) field_->setPlaceholderText(text(*when.description));
  if (intent.when) field_->setText(QString::fromStdString(*intent.when));
  row->addWidget(field_, 1);
  // The npos check is needed because npos + 7 wraps round to 6, which would repeat most of the
  // sentence after the field.
  const QString after =
      slot == std::string_view::npos ? QString() : filled(sentence.substr(slot + kWhen.size())).trimmed();
  // An empty label would still add the row's spacing, so none is made.
  if (!after.isEmpty()) row->addWidget(new QLabel(after, this));
  texts->addLayout(row);
  top->addLayout(texts, 1);
  column->addLayout(top);

  cancel_ = panelButton(L("Cancel", "Huỷ"), "cancel", this);
  done_ = panelButton(L("Done", "Xong"), "done", this);
  column->addLayout(panelButtonRow({cancel_, done_}));

  // A required parameter: nothing to run until there is some text.
  auto update = [this] { done_->setEnabled(!field_->text().trimmed().isEmpty()); };
  // Called once by hand, since a time filled in above was set before textChanged was connected.
  update();
  connect(field_, &QLineEdit::textChanged, this, update);
  // Clicking a disabled button does nothing, so Return on a blank field leaves the prompt open.
  connect(field_, &QLineEdit::returnPressed, done_, &QPushButton::click);
  connect(done_, &QPushButton::clicked, this, [this] { finish(true); });
  connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
  panel->setCancelButton(cancel_);
  // Closed from outside, the prompt answers as "Cancel" does.
  panel->setOnCloseRequest([this] { finish(false); });
  panel->fitHeightToContent();
}

void WhenPrompt::present(bool wayland) {
  presentPanel(window(), wayland);
  window()->activateWindow();
  field_->setFocus();
}

void WhenPrompt::finish(bool accepted) {
  // A close request is queued and can arrive after a button has already answered, while the
  // deletion is still pending.
  if (finished_) return;
  finished_ = true;
  // Not trimmed: " 22:30 " enables Done and reaches the callback with its spaces.
  const std::string typed = field_->text().toStdString();
  // Hidden before the callback runs, so that a panel opened from there is not stacked around this
  // one.
  window()->hide();
  window()->deleteLater();
  if (accepted) {
    onDone_(typed);
  } else {
    onCancelled_();
  }
}

}  // namespace solvane
