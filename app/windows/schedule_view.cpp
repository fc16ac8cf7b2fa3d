#include "app/windows/schedule_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/awake_model.h"
#include "engine/time_texts.h"
#include "interface/fenn_banner.h"
#include "interface/fenn_primary_button.h"
#include "interface/fenn_text_style.h"

namespace solvane {

namespace {

// One segment of the action picker. The platform style tells a checked button from the other only
// by a shade; the chosen action is marked in the brand's tint instead.
class Segment : public QPushButton {
 public:
  Segment(const std::string& title, QWidget* parent) : QPushButton(QString::fromStdString(title), parent) {
    setCheckable(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!isChecked()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = palette().color(QPalette::Highlight);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    QColor fill = tint;
    fill.setAlphaF(0.16f);
    p.fillPath(shape, fill);
    p.setPen(QPen(tint, 1.5));
    p.drawPath(shape);
  }
};

}  // namespace

ScheduleView::ScheduleView(AwakeModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  const AppLanguage& L = model.language();
  setWindowTitle(QString::fromStdString(title(L)));

  column_ = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  // Two segments: a pair of exclusive toggle buttons side by side.
  auto* picker = new QWidget(this);
  picker->setAccessibleName(QString::fromStdString(L("Action", "Việc")));
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  sleep_ = new Segment(L("Sleep", "Ngủ"), picker);
  shutDown_ = new Segment(L("Shut Down", "Tắt máy"), picker);
  // Not a button group: an exclusive group lets Tab stop only on its checked button, and each
  // segment must be reachable from the keyboard.
  for (auto [segment, action] :
       {std::pair{sleep_, PowerAction::sleep}, std::pair{shutDown_, PowerAction::shutdown}}) {
    segments->addWidget(segment, 1);
    connect(segment, &QPushButton::clicked, this, [this, action = action] { choose(action); });
  }
  choose(PowerAction::sleep);
  form->addRow(QString::fromStdString(L("Action", "Việc")), picker);

  when_ = new QLineEdit(this);
  when_->setPlaceholderText(QStringLiteral("23:30, 1am, 45m, 2h"));
  // Return in the field saves even while the field is empty, so the user learns what to type.
  connect(when_, &QLineEdit::returnPressed, this, &ScheduleView::save);
  form->addRow(QString::fromStdString(L("When", "Lúc")), when_);
  column_->addLayout(form);

  // Only a desktop session manager asks apps to save; logind powers off at once.
  hint_ = new QLabel(
      QString::fromStdString(
          model.shutdownAsksApps()
              ? L("You get a 1-minute warning and can cancel. Apps are asked to save "
                  "documents before shutdown.",
                  "Có báo trước 1 phút và huỷ được. Các app được hỏi lưu tài liệu trước "
                  "khi tắt máy.")
              : L("You get a 1-minute warning and can cancel.", "Có báo trước 1 phút và huỷ được.")),
      this);
  hint_->setFont(fennFont(FennTextStyle::callout));
  hint_->setForegroundRole(QPalette::PlaceholderText);
  hint_->setWordWrap(true);
  column_->addWidget(hint_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QString::fromStdString(L("Cancel", "Huỷ")), this);
  cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel_, &QPushButton::clicked, this, [this] { window()->close(); });
  buttons->addWidget(cancel_);
  schedule_ = new QPushButton(QString::fromStdString(L("Schedule", "Hẹn")), this);
  FennPrimaryButtonStyle::apply(schedule_, false);
  // While the field has focus its own Return runs save(); elsewhere this is the default action.
  schedule_->setShortcut(QKeySequence(Qt::Key_Return));
  connect(schedule_, &QPushButton::clicked, this, &ScheduleView::save);
  buttons->addWidget(schedule_);
  column_->addLayout(buttons);

  // Blanks count as text: only a field with no characters at all disables the button.
  schedule_->setEnabled(false);
  connect(when_, &QLineEdit::textChanged, this,
          [this](const QString& text) { schedule_->setEnabled(!text.isEmpty()); });

  // Typing belongs in the field: it has the focus whenever the window opens or comes forward (the
  // slot that opens the window asks typingTarget).
  when_->setFocus();
  fitHeight();
}

void ScheduleView::choose(PowerAction action) {
  action_ = action;
  sleep_->setChecked(action == PowerAction::sleep);
  shutDown_->setChecked(action == PowerAction::shutdown);
}

QWidget* ScheduleView::typingTarget() const { return when_; }

std::string ScheduleView::title(const AppLanguage& L) { return L("Schedule", "Hẹn giờ"); }

void ScheduleView::save() {
  const AppLanguage& L = model_.language();
  const std::string when = when_->text().toStdString();
  const Date now = model_.now();
  const std::optional<Date> deadline = TimeSpec::deadline(when, now, *TimeSpec::currentCalendar());
  if (!deadline) {
    showError(L("Couldn't read “%@”. Try 23:30, 1am, 45m or 2h.",
                "Không hiểu “%1$@”. Thử 23:30, 1am, 45m hoặc 2h.", {when}));
    return;
  }
  try {
    model_.engine().schedule(action_, *deadline, now);
  } catch (const std::exception& refusal) {
    showError(refusal.what());
    return;
  }
  window()->close();
}

void ScheduleView::showError(std::string message) {
  error_ = std::move(message);
  auto* banner = new FennBanner(FennStatusKind::error, *error_, {}, this);
  if (banner_) {
    delete column_->replaceWidget(banner_, banner);  // the old banner's layout item
    delete banner_;
  } else {
    column_->insertWidget(column_->indexOf(hint_), banner);
  }
  banner_ = banner;
  // Shown now rather than on the next turn of the event loop, so the height below counts it.
  banner_->show();
  fitHeight();
}

void ScheduleView::fitHeight() {
  column_->activate();
  const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(fixedWidth)
                                                  : column_->totalSizeHint().height();
  setFixedSize(fixedWidth, height);
}

}  // namespace solvane
