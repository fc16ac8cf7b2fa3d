#include "app/panels/warning_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/awake_model.h"
#include "app/panels/floating_panel.h"
#include "engine/awake_engine.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"

namespace solvane {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 150;

// The keys of the notification's buttons.
constexpr const char* kNowKey = "now";
constexpr const char* kCancelKey = "cancel";

}  // namespace

WarningView::WarningView(PowerAction action, Date at, AwakeModel& model, WarningPanel& owner)
    : QWidget(new FloatingPanel({.size = {kWidth, kHeight}})),
      action_(action),
      at_(at),
      model_(&model),
      owner_(&owner) {
  // Built as the only child of a fresh panel, which owns it.
  auto* panel = static_cast<FloatingPanel*>(parentWidget());
  // Closing the warning from outside must not leave the action armed with nothing on screen.
  panel->setOnCloseRequest([this] { cancel(); });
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
  column->addLayout(panelButtonRow({now_, cancel_}));

  connect(now_, &QPushButton::clicked, this, &WarningView::actNow);
  connect(cancel_, &QPushButton::clicked, this, &WarningView::cancel);
  panel->setCancelButton(cancel_);

  updateCountdown();
  countdown_.setInterval(std::chrono::seconds(1));
  connect(&countdown_, &QTimer::timeout, this, &WarningView::updateCountdown);
  countdown_.start();
}

QString WarningView::headline() const { return headline_->text(); }

void WarningView::updateCountdown() {
  if (!model_) return;
  const AppLanguage& L = model_->language();
  const std::string left = TimeSpec::shortDuration(timeBetween(model_->now(), at_));
  headline_->setText(
      QString::fromStdString(action_ == PowerAction::sleep
                                 ? L("Your computer will sleep in %@.", "Máy sẽ ngủ sau %1$@.", {left})
                                 : L("Your computer will shut down in %@.", "Máy sẽ tắt sau %1$@.", {left})));
}

void WarningView::answer(const std::string& key) {
  if (key == kNowKey) {
    actNow();
  } else if (key == kCancelKey) {
    cancel();
  }
}

bool WarningView::stillAnnounced() {
  // Asked of the engine, not the model's last refresh: a command may have replaced the action since.
  if (model_ && warningStands({action_, at_}, model_->engine().upcoming(), model_->now())) return true;
  // A button of a warning that is out of date must not act on whatever is upcoming now.
  if (owner_ && owner_->panel() == this) {
    owner_->close();
  } else {
    window()->hide();
    window()->deleteLater();
  }
  return false;
}

void WarningView::actNow() {
  if (!stillAnnounced()) return;
  AwakeModel& model = *model_;
  model.engine().cancelSchedule();
  // The schedule is already gone; one that fails or does not happen is told like a scheduled one.
  model.engine().carryOut(action_, model.now(), *model.makePowerExecutor());
}

void WarningView::cancel() {
  if (stillAnnounced()) model_->engine().cancelSchedule();
}

WarningPanel::WarningPanel(AwakeModel& model, WarningAttention attention, QObject* parent)
    : QObject(parent), model_(model), attention_(std::move(attention)) {
  connect(&model, &AwakeModel::warningChanged, this, &WarningPanel::follow);
  follow();
}

WarningPanel::~WarningPanel() { close(); }

void WarningPanel::follow() {
  if (const std::optional<PowerSchedule>& warning = model_.announcedWarning()) {
    show(warning->action, warning->at);
  } else {
    close();
  }
}

void WarningPanel::show(PowerAction action, Date at) {
  close();
  auto* view = new WarningView(action, at, model_, *this);
  panel_ = view;
  presentPanel(view->window(), attention_.wayland);
  model_.beep();
  if (attention_.wayland) QApplication::alert(view->window());
  if (attention_.notify) {
    const AppLanguage& L = model_.language();
    const std::string now =
        action == PowerAction::sleep ? L("Sleep Now", "Ngủ ngay") : L("Shut Down Now", "Tắt ngay");
    // The click arrives on a thread of the bus; the panel it answers lives on this one and may be gone.
    auto onAction = [target = QPointer<WarningView>(view)](const std::string& key) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [target, key] {
            if (target) target->answer(key);
          },
          Qt::QueuedConnection);
    };
    attention_.notify({.appName = std::string(VelkInfo::appName),
                       .desktopEntry = std::string(VelkInfo::appID),
                       .identifier = "warning",
                       .title = std::string(VelkInfo::appName),
                       .body = view->headline().toStdString(),
                       .icon = attention_.icon,
                       .actions = {{kNowKey, now}, {kCancelKey, L("Cancel", "Huỷ")}},
                       .onAction = onAction});
  }
}

void WarningPanel::close() {
  if (!panel_) return;
  QWidget* window = panel_->window();
  panel_ = nullptr;
  window->hide();
  // A button of this very panel may be what closes it.
  window->deleteLater();
}

}  // namespace solvane
