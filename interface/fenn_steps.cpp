#include "interface/fenn_steps.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "interface/fenn_primary_button.h"
#include "interface/fenn_surface.h"
#include "interface/fenn_text_style.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

using Look = FennStepRowLook;
using Placement = FennPopoverPlacement;

constexpr double kCurrentBadgeAlpha = 0.25;
constexpr double kOtherBadgeAlpha = 0.12;
constexpr double kPopoverRadius = 8;

// The numbered or checked circle at the start of a row; drawn only, screen readers skip it.
class StepBadge : public QWidget {
 public:
  explicit StepBadge(FennStepRow* row) : QWidget(row), row_(row) {
    setFixedSize(static_cast<int>(Look::badgeSize), static_cast<int>(Look::badgeSize));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Look look = fennStepRowLook(FennTheme::resolve(this), row_->step(), row_->isCurrent());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, Look::badgeSize, Look::badgeSize);
    p.setPen(Qt::NoPen);
    p.setBrush(look.badgeFill ? fennFillBrush(*look.badgeFill, circle) : QBrush(look.badge));
    p.drawEllipse(circle);
    if (look.check) {
      // The drawn check mark leaves a margin of its own; the visible mark is about 13 points.
      const int side = qRound(Look::checkSize * 1.3);
      const QRectF mark(circle.center().x() - side / 2.0, circle.center().y() - side / 2.0, side, side);
      p.drawImage(mark, symbolImage("checkmark", side, Qt::white, devicePixelRatioF()));
      return;
    }
    QFont font = fennFont(FennTextStyle::callout, this->font());
    font.setBold(true);
    p.setFont(font);
    p.setPen(look.number);
    p.drawText(circle, Qt::AlignCenter, QString::number(row_->index()));
  }

 private:
  FennStepRow* row_;
};

// One element containing its children, named "Step n: title"; the badge is left out.
class StepRowAccessible : public QAccessibleWidget {
 public:
  explicit StepRowAccessible(FennStepRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

  int childCount() const override { return static_cast<int>(parts().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = parts();
    if (index < 0 || index >= list.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(parts().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> parts() const {
    auto* row = static_cast<FennStepRow*>(widget());
    QList<QWidget*> list;
    for (QObject* child : row->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && w != row->badge() && !w->isWindow() && !w->isHidden()) list << w;
    }
    return list;
  }
};

QAccessibleInterface* stepRowAccessible(const QString&, QObject* object) {
  if (auto* row = dynamic_cast<FennStepRow*>(object)) return new StepRowAccessible(row);
  return nullptr;
}

}  // namespace

std::optional<std::string> fennCurrentStep(const std::vector<FennStep>& steps) {
  for (const FennStep& step : steps) {
    if (!step.done && !step.optional) return step.id;
  }
  return std::nullopt;
}

bool fennStepActionable(const std::vector<FennStep>& steps, std::size_t position) {
  if (position >= steps.size()) return false;
  const FennStep& step = steps[position];
  if (step.done) return false;
  if (step.id == fennCurrentStep(steps)) return true;
  if (!step.optional) return false;
  return std::all_of(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(position),
                     [](const FennStep& before) { return before.done || before.optional; });
}

std::string fennStepTitle(const FennStep& step, bool vietnamese) {
  if (!step.optional || step.done) return step.title;
  return step.title + " · " + pallisResolve("optional", "tuỳ chọn", vietnamese);
}

std::string fennStepLabel(int index, const FennStep& step, bool vietnamese) {
  std::string label =
      pallisResolve("Step %@: %@", "Bước %1$@: %2$@", vietnamese, {std::to_string(index), step.title});
  if (step.done) label += " — " + pallisResolve("done", "đã xong", vietnamese);
  return label;
}

std::string fennStepWhyWord(bool vietnamese) { return pallisResolve("Why?", "Vì sao?", vietnamese); }

std::string fennStepDoneWord(bool vietnamese) { return pallisResolve("Done", "Xong", vietnamese); }

FennStepRowLook fennStepRowLook(const FennResolved& theme, const FennStep& step, bool isCurrent) {
  Look look;
  look.check = step.done;
  if (step.done) look.badgeFill = theme.fill();
  look.badge = fennFaded(theme.secondary(), isCurrent ? kCurrentBadgeAlpha : kOtherBadgeAlpha);
  look.number = isCurrent ? theme.primary() : theme.secondary();
  look.titleSemibold = isCurrent;
  look.title = isCurrent || step.done ? theme.primary() : theme.secondary();
  look.tint = fennColor(theme.palette().tint);
  look.action = step.done   ? FennStepAction::done
                : isCurrent ? FennStepAction::primary
                            : FennStepAction::disabled;
  return look;
}

FennPopoverPlacement fennPopoverPlacement(const QRect& anchor, QSize body, const QRect& screen) {
  Placement placement;
  const QSize size(body.width(), body.height() + Placement::arrowHeight);
  const int tipX = anchor.center().x();
  int x = tipX - size.width() / 2;
  x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
  const int aboveTop = anchor.top() - Placement::gap - size.height();
  placement.above = aboveTop >= screen.top();
  const int y = placement.above ? aboveTop : anchor.bottom() + 1 + Placement::gap;
  placement.frame = QRect(QPoint(x, y), size);
  // The arrow stays on the straight part of its edge.
  const int margin = static_cast<int>(kPopoverRadius) + Placement::arrowWidth / 2;
  placement.arrowX = std::clamp(tipX - x, margin, std::max(margin, size.width() - margin));
  return placement;
}

FennLinkButton::FennLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  // A link's text is drawn as it is ("Terms of Use & Refund Policy"): its "&" marks no Alt shortcut.
  setShortcut(QKeySequence());
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FennLinkButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

void FennLinkButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QColor colour = fennColor(FennTheme::resolve(this).palette().tint);
  if (isDown()) colour = colour.darker(130);
  p.setPen(colour);
  p.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, option);
  }
}

FennWhyPopover::FennWhyPopover(const std::string& text, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      label_(new QLabel(QString::fromStdString(text), this)) {
  // A click on the link that opened it only closes it, instead of closing and opening it again.
  setAttribute(Qt::WA_NoMouseReplay);
  label_->setFont(fennFont(FennTextStyle::callout));
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFixedWidth(fixedWidth);
}

void FennWhyPopover::openAt(const QRect& anchor) {
  const int textWidth = fixedWidth - 2 * padding;
  const int bodyHeight = label_->heightForWidth(textWidth) + 2 * padding;
  const QScreen* screen = QGuiApplication::screenAt(anchor.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  placement_ = fennPopoverPlacement(anchor, QSize(fixedWidth, bodyHeight), screen->availableGeometry());
  const int top = placement_.above ? 0 : Placement::arrowHeight;
  label_->setGeometry(padding, top + padding, textWidth, bodyHeight - 2 * padding);
  setFixedHeight(placement_.frame.height());
  move(placement_.frame.topLeft());

  QPainterPath shape;
  const QRectF body(0, top, fixedWidth, bodyHeight);
  shape.addRoundedRect(body, kPopoverRadius, kPopoverRadius);
  const double tip = placement_.arrowX, half = Placement::arrowWidth / 2.0;
  QPolygonF arrow;
  if (placement_.above) {
    arrow << QPointF(tip - half, body.bottom()) << QPointF(tip, body.bottom() + Placement::arrowHeight)
          << QPointF(tip + half, body.bottom());
  } else {
    arrow << QPointF(tip - half, body.top()) << QPointF(tip, 0) << QPointF(tip + half, body.top());
  }
  QPainterPath pointer;
  pointer.addPolygon(arrow);
  pointer.closeSubpath();
  shape_ = shape.united(pointer);
  // Without a compositor a translucent window is black where it is not painted: the shape masks it.
  setMask(QRegion(shape_.toFillPolygon().toPolygon()));
  show();
}

void FennWhyPopover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(shape_, palette().color(QPalette::Window));
  p.setPen(QPen(palette().color(QPalette::Mid), 1));
  p.drawPath(shape_.translated(0.5, 0.5));
}

FennStepRow::FennStepRow(int index, FennStep step, bool isCurrent, QWidget* parent)
    : QWidget(parent), index_(index), step_(std::move(step)), isCurrent_(isCurrent) {
  static const bool accessible = (QAccessible::installFactory(stepRowAccessible), true);
  (void)accessible;
  auto* row = new QHBoxLayout(this);
  const int padding = static_cast<int>(Look::padding);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(static_cast<int>(Look::spacing));

  badge_ = new StepBadge(this);
  row->addWidget(badge_, 0, Qt::AlignVCenter);

  title_ = new QLabel(QString::fromStdString(fennStepTitle(step_)), this);
  title_->setWordWrap(true);
  // The title takes the free width (a wrapping label would otherwise wrap early) and keeps the gap
  // before the trailing parts.
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(title_, 1, Qt::AlignVCenter);
  row->addSpacing(static_cast<int>(Look::minimumGap));

  if (step_.why) {
    whyLink_ = new FennLinkButton(QString::fromStdString(fennStepWhyWord()), this);
    whyLink_->setFont(fennFont(FennTextStyle::callout));
    connect(whyLink_, &QAbstractButton::clicked, this, [this] { toggleWhy(); });
    row->addWidget(whyLink_, 0, Qt::AlignVCenter);
  }

  if (step_.done) {
    done_ = new QLabel(QString::fromStdString(fennStepDoneWord()), this);
    QFont font = fennFont(FennTextStyle::callout);
    font.setWeight(QFont::Medium);
    done_->setFont(font);
    row->addWidget(done_, 0, Qt::AlignVCenter);
  } else {
    button_ = new QPushButton(QString::fromStdString(step_.actionTitle), this);
    if (isCurrent_) {
      FennPrimaryButtonStyle::apply(button_, false);
      // The action's own copy: the caller usually replaces the list, and this row with it, inside it.
      if (step_.action) connect(button_, &QPushButton::clicked, this, [action = step_.action] { action(); });
    } else {
      button_->setEnabled(false);
      button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    row->addWidget(button_, 0, Qt::AlignVCenter);
  }
  setAccessibleName(QString::fromStdString(fennStepLabel(index_, step_)));
  applyLook();
}

void FennStepRow::applyLook() {
  const Look look = fennStepRowLook(FennTheme::resolve(this), step_, isCurrent_);
  QFont titleFont = fennFont(FennTextStyle::body, font());
  if (look.titleSemibold) titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  fennSetTextColour(title_, look.title);
  if (done_) fennSetTextColour(done_, look.tint);
  badge_->update();
}

void FennStepRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyLook();
  QWidget::changeEvent(event);
}

void FennStepRow::toggleWhy() {
  showWhy_ = !showWhy_;
  if (!showWhy_) {
    if (popover_) popover_->hide();
    return;
  }
  if (!popover_) {
    popover_ = new FennWhyPopover(*step_.why, this);
    popover_->installEventFilter(this);
  }
  popover_->openAt(QRect(whyLink_->mapToGlobal(QPoint(0, 0)), whyLink_->size()));
}

bool FennStepRow::eventFilter(QObject* watched, QEvent* event) {
  // However it closes (a click elsewhere, Escape, the link again), the row knows it is closed.
  if (watched == popover_ && event->type() == QEvent::Hide) showWhy_ = false;
  return QWidget::eventFilter(watched, event);
}

FennSteps::FennSteps(std::vector<FennStep> steps, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  setSteps(std::move(steps));
}

void FennSteps::setSteps(std::vector<FennStep> steps) {
  // The old rows may be in the middle of their own button's click, which usually asks for this.
  for (FennStepRow* row : rows_) {
    QWidget* surface = row->parentWidget();
    layout()->removeWidget(surface);
    surface->hide();
    surface->deleteLater();
  }
  rows_.clear();
  steps_ = std::move(steps);
  for (std::size_t p = 0; p < steps_.size(); ++p) {
    auto* row = new FennStepRow(static_cast<int>(p) + 1, steps_[p], actionable(p), this);
    rows_.push_back(row);
    layout()->addWidget(fennSurface(row, Look::cornerRadius));
  }
}

}  // namespace solvane
