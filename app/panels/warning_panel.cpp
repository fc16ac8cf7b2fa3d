/*
 * Shows the announced power warning in one panel at a time and turns the user's answer into a call
 * on the engine or a plain close. The model's warningChanged signal drives follow, which opens a
 * view for an announced schedule and closes the current one when there is none. Clicks, Escape, a
 * close request and the notification's buttons end in WarningView::answer, which asks the engine
 * first and closes the window itself only if that call returns false. The owner's panel pointer
 * tells the current view from a replaced one, so it is cleared as soon as a warning closes.
 */
#include "app/panels/warning_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/awake_model.h"
#include "app/panels/floating_panel.h"
#include "engine/awake_engine.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"

namespace solvane {

namespace {

// This view never calls fitHeightToContent, so the panel keeps exactly this size.
constexpr int kWidth = 400;
constexpr int kHeight = 150;

}  // namespace

// The base initialiser creates the panel and passes it as parent, which is why the cast of
// parentWidget() below holds. Whoever has the view reaches the panel through window(), and
// deleting that window also deletes the view and its timer.
WarningView::WarningView(PowerAction action, Date at, AwakeModel& model, WarningPanel& owner)
    : QWidget(new FloatingPanel({.size = {kWidth, kHeight}})),
      action_(action),
      at_(at),
      model_(&model),
      owner_(&owner) {
  // Built as the only child of a fresh panel, which owns it.
  auto* panel = static_cast<FloatingPanel*>(parentWidget());
  // Closing the warning from outside must not leave the action armed with nothing on screen.
  panel->setOnCloseRequest([this] { answer(WarningButton::cancel); });
  panel->setObjectName(QStringLiteral("warningPanel"));
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);

  const AppLanguage& L = model.language();
  const bool sleep = action == PowerAction::sleep;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new FennBadgeIcon(sleep ? "moon.zzz.fill" : "power", 40, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  headline_ = new QLabel(this);
  headline_->setObjectName(QStringLiteral("headline"));
  headline_->setFont(fennFont(FennTextStyle::headline));
  texts->addWidget(headline_);
  // Only a session manager asks apps: a sleep keeps them open, and logind powers off at once.
  if (!sleep && model.shutdownAsksApps()) {
    auto* note = new QLabel(QString::fromStdString(L("Apps are asked to save your documents first.",
                                                     "Các app được nhờ lưu tài liệu trước.")),
                            this);
    note->setObjectName(QStringLiteral("note"));
    note->setFont(fennFont(FennTextStyle::callout));
    note->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(note);
  }
  top->addLayout(texts, 1);
  column->addLayout(top);

  now_ = panelButton(sleep ? L("Sleep Now", "Ngủ ngay") : L("Shut Down Now", "Tắt ngay"), "now", this);
  cancel_ = panelButton(L("Cancel", "Huỷ"), "cancel", this);
  // Cancel comes last because panelButtonRow draws the last button as the primary one. No default
  // button is set, so the panel adds no Return shortcut.
  column->addLayout(panelButtonRow({now_, cancel_}));

  connect(now_, &QPushButton::clicked, this, [this] { answer(WarningButton::now); });
  connect(cancel_, &QPushButton::clicked, this, [this] { answer(WarningButton::cancel); });
  panel->setCancelButton(cancel_);

  // Fills the headline before the panel is shown; the timer's first tick comes only a second
  // later.
  updateCountdown();
  countdown_.setInterval(std::chrono::seconds(1));
  connect(&countdown_, &QTimer::timeout, this, &WarningView::updateCountdown);
  countdown_.start();
}

QString WarningView::headline() const { return headline_->text(); }

void WarningView::updateCountdown() {
  if (!model_) return;
  // The text is worked out from the end time and the current time on each tick, so a late tick
  // does not make the countdown drift.
  headline_->setText(
      QString::fromStdString(warningHeadline(action_, at_, model_->now(), model_->language())));
}

void WarningView::answer(WarningButton button) {
  if (model_) {
    AwakeModel& model = *model_;
    if (answerWarning(model.engine(), {action_, at_}, button, model.now(),
                      [&model] { return model.makePowerExecutor(); }))
      return;
  }
  // A button of a warning that is out of date must not act on whatever is upcoming now.
  if (owner_ && owner_->panel() == this) {
    owner_->close();
  } else {
    // A replaced view, or one whose owner is gone, removes its own window; going through the owner
    // would close the newer warning instead.
    window()->hide();
    window()->deleteLater();
  }
}

WarningPanel::WarningPanel(AwakeModel& model, WarningAttention attention, QObject* parent)
    : QObject(parent), model_(model), attention_(std::move(attention)) {
  connect(&model, &AwakeModel::warningChanged, this, &WarningPanel::follow);
  // The signal reports only later changes, so a warning announced before this object existed is
  // picked up here.
  follow();
}

// The panel's window has no parent that would delete it, so it has to be closed here.
WarningPanel::~WarningPanel() { close(); }

void WarningPanel::follow() {
  if (const std::optional<PowerSchedule>& warning = model_.announcedWarning()) {
    show(warning->action, warning->at);
  } else {
    close();
  }
}

void WarningPanel::show(PowerAction action, Date at) {
  // The old panel must be hidden before the new one is placed, or the new one would be stacked
  // below it instead of centred.
  close();
  auto* view = new WarningView(action, at, model_, *this);
  panel_ = view;
  presentPanel(view->window(), attention_.wayland);
  model_.beep();
  if (attention_.wayland) QApplication::alert(view->window());
  if (attention_.notify) {
    attention_.notify(warningNotification(action, at, model_.now(), model_.language(), attention_.icon, view,
                                          [view](WarningButton button) { view->answer(button); }));
  }
}

void WarningPanel::close() {
  if (!panel_) return;
  QWidget* window = panel_->window();
  // Cleared first, so that a late answer from the old view no longer matches panel() and a second
  // close returns early.
  panel_ = nullptr;
  window->hide();
  // A button of this very panel may be what closes it.
  window->deleteLater();
}

}  // namespace solvane
