#include "interface/pallis_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "interface/fenn_surface.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"

namespace solvane {

namespace {

constexpr int kRowHorizontal = 12;
constexpr int kRowVertical = 7;
constexpr int kRowMinimumHeight = 34;

}  // namespace

PallisFormLook pallisFormLook(const QPalette& palette, bool highContrast) {
  const QColor text = palette.color(QPalette::WindowText);
  return {fennFaded(text, highContrast ? 0.6 : 0.12), fennFaded(text, highContrast ? 0.45 : 0.1)};
}

// The rounded box holding a section's rows.
class PallisFormSection::Box : public QWidget {
 public:
  explicit Box(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
  }

  void add(QWidget* row) { rows_->addWidget(row); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PallisFormLook look = pallisFormLook(palette(), FennTheme::resolve(this).highContrast);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintFennSurface(p, frame, PallisFormLook::cornerRadius, this);
    p.setPen(QPen(look.border, 1));
    p.drawPath(fennSurfaceShape(frame, PallisFormLook::cornerRadius));

    std::vector<QWidget*> shown;
    for (int i = 0; i < rows_->count(); ++i) {
      QWidget* row = rows_->itemAt(i)->widget();
      if (row != nullptr && !row->isHidden()) shown.push_back(row);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(look.divider, 1));
    for (size_t i = 1; i < shown.size(); ++i) {
      const int y = shown[i]->geometry().top();
      p.drawLine(kRowHorizontal, y, width() - kRowHorizontal, y);
    }
  }

 private:
  QVBoxLayout* rows_;
};

// The form: a scrolling page of sections.

PallisForm::PallisForm(QWidget* parent)
    : QScrollArea(parent), page_(new QWidget), sections_(new QVBoxLayout) {
  setFrameShape(QFrame::NoFrame);
  // The page's controls take the focus, the scroll area itself would be a stop nobody sees; it still
  // scrolls a control that takes the focus into view.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(page_);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(0);
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(16);
  layout->addLayout(sections_);
  layout->addStretch(1);
  setWidget(page_);
  // The page shows the window behind it, as the boxes expect.
  viewport()->setAutoFillBackground(false);
  page_->setAutoFillBackground(false);
}

PallisFormSection* PallisForm::addSection(const std::optional<std::string>& header) {
  return addSection(new PallisFormSection(header));
}

PallisFormSection* PallisForm::addSection(PallisFormSection* section) {
  section->setParent(page_);
  sections_->addWidget(section);
  return section;
}

void PallisForm::addFooter(QWidget* widget) {
  widget->setParent(page_);
  sections_->addWidget(widget);
}

// A section: an optional header over a box of rows.

PallisFormSection::PallisFormSection(const std::optional<std::string>& header, QWidget* parent)
    : QWidget(parent), box_(new Box(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (header) {
    header_ = new QLabel(QString::fromStdString(*header), this);
    header_->setObjectName(QStringLiteral("header"));
    QFont font = fennFont(FennTextStyle::callout);
    font.setWeight(QFont::DemiBold);
    header_->setFont(font);
    header_->setForegroundRole(QPalette::PlaceholderText);
    header_->setContentsMargins(kRowHorizontal, 0, kRowHorizontal, 0);
    column->addWidget(header_);
  }
  column->addWidget(box_);
}

QWidget* PallisFormSection::addRow(QWidget* row) {
  if (qobject_cast<QAbstractButton*>(row) != nullptr) {
    // A button draws over its whole widget, so the row's margins go around it.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    line->addStretch(1);
    row = holder;
  }
  row->setParent(box_);
  row->setContentsMargins(kRowHorizontal, kRowVertical, kRowHorizontal, kRowVertical);
  row->setMinimumHeight(std::max(row->minimumHeight(), kRowMinimumHeight));
  box_->add(row);
  return row;
}

QWidget* PallisFormSection::addRow(const std::string& text, QWidget* control) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  auto* label = new QLabel(QString::fromStdString(text), row);
  label->setObjectName(QStringLiteral("label"));
  label->setWordWrap(true);
  label->setBuddy(control);
  line->addWidget(label, 1);
  control->setParent(row);
  line->addWidget(control, 0, Qt::AlignVCenter);
  if (control->accessibleName().isEmpty()) control->setAccessibleName(label->text());
  return addRow(row);
}

QLabel* PallisFormSection::labelOf(QWidget* row) {
  return row->findChild<QLabel*>(QStringLiteral("label"), Qt::FindDirectChildrenOnly);
}

void PallisFormSection::setRowText(QWidget* row, const std::string& text) {
  QLabel* label = labelOf(row);
  if (label == nullptr) return;
  label->setText(QString::fromStdString(text));
  if (QWidget* control = label->buddy()) control->setAccessibleName(label->text());
}

// The on/off switch.

PallisSwitch::PallisSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PallisSwitch::sizeHint() const { return {38, 22}; }

void PallisSwitch::paintEvent(QPaintEvent*) {
  const FennResolved theme = FennTheme::resolve(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.45);
  const QRectF track = QRectF(0, 0, 36, 20).translated((width() - 36) / 2.0, (height() - 20) / 2.0);
  QPainterPath pill;
  pill.addRoundedRect(track, track.height() / 2, track.height() / 2);
  const QColor text = palette().color(QPalette::WindowText);
  if (isChecked()) {
    p.fillPath(pill, fennFillBrush(theme.fill(), track));
  } else {
    p.fillPath(pill, fennFaded(text, 0.22));
  }
  if (theme.highContrast) {
    p.setPen(QPen(fennFaded(text, 0.6), 1));
    p.drawPath(pill);
  }
  const double knob = track.height() - 4;
  const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), track.height() / 2 + 1.5,
                      track.height() / 2 + 1.5);
  }
}

// The stepper.

PallisStepper::PallisStepper(int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      value_(minimum),
      down_(new QToolButton(this)),
      up_(new QToolButton(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(2);
  down_->setObjectName(QStringLiteral("down"));
  up_->setObjectName(QStringLiteral("up"));
  down_->setText(QStringLiteral("−"));
  up_->setText(QStringLiteral("+"));
  for (QToolButton* button : {down_, up_}) {
    button->setFixedSize(26, 22);
    button->setAutoRepeat(true);
    line->addWidget(button);
  }
  connect(down_, &QToolButton::clicked, this, [this] { move(-step_); });
  connect(up_, &QToolButton::clicked, this, [this] { move(step_); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshButtons();
}

void PallisStepper::setValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  refreshButtons();
}

void PallisStepper::move(int by) {
  const int next = std::clamp(value_ + by, minimum_, maximum_);
  if (next == value_) return;
  value_ = next;
  refreshButtons();
  emit valueChanged(value_);
}

void PallisStepper::refreshButtons() {
  down_->setEnabled(value_ > minimum_);
  up_->setEnabled(value_ < maximum_);
}

}  // namespace solvane
