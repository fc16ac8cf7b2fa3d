#include "interface/fenn_primary_button.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "interface/fenn_text_style.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

using Look = FennPrimaryLook;
constexpr double kIconSpacing = 6;

}  // namespace

FennPrimaryLook fennPrimaryLook(const FennResolved& theme, FennButtonState state) {
  Look look;
  look.text = state.enabled ? QColor(Qt::white) : theme.secondary();
  if (state.enabled) look.fill = theme.fill();
  look.disabledFill = fennFaded(theme.secondary(), 0.18);
  if (theme.highContrast) look.border = fennFaded(theme.primary(), 0.6);
  look.opacity = state.pressed ? 0.85 : 1;
  if (state.focused && state.enabled) look.focusRing = look.text;
  return look;
}

QSizeF fennPrimarySize(QSizeF labelSize) {
  return {labelSize.width() + 2 * Look::horizontalPadding,
          std::max(Look::minimumHeight, labelSize.height() + 2 * Look::verticalPadding)};
}

FennPrimaryButtonStyle::FennPrimaryButtonStyle(bool fullWidth) : fullWidth_(fullWidth) {}

FennPrimaryButtonStyle* FennPrimaryButtonStyle::apply(QPushButton* button, bool fullWidth) {
  auto* style = new FennPrimaryButtonStyle(fullWidth);
  style->setParent(button);
  button->setStyle(style);
  QFont font = fennFont(FennTextStyle::body, button->font());
  font.setWeight(QFont::DemiBold);
  button->setFont(font);
  button->setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  return style;
}

void FennPrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption* option,
                                         QPainter* painter, const QWidget* widget) const {
  const auto* buttonOption = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element != CE_PushButton || !buttonOption) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const Look look = fennPrimaryLook(FennTheme::resolve(widget),
                                    {.enabled = (option->state & State_Enabled) != 0,
                                     .pressed = (option->state & (State_Sunken | State_On)) != 0,
                                     .focused = (option->state & State_HasFocus) != 0});
  const QRectF frame = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setOpacity(look.opacity);
  QPainterPath shape;
  shape.addRoundedRect(frame, Look::cornerRadius, Look::cornerRadius);
  painter->fillPath(shape, look.fill ? fennFillBrush(*look.fill, frame) : QBrush(look.disabledFill));
  if (look.border) {
    painter->setPen(QPen(*look.border, Look::borderWidth));
    painter->drawPath(shape);
  }
  if (look.focusRing) {
    const QRectF ring =
        frame.adjusted(Look::focusInset, Look::focusInset, -Look::focusInset, -Look::focusInset);
    const double radius = Look::cornerRadius - Look::focusInset;
    painter->setPen(QPen(*look.focusRing, Look::focusWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(ring, radius, radius);
  }

  const QFontMetricsF metrics(widget ? widget->font() : painter->font());
  const double textWidth = metrics.horizontalAdvance(buttonOption->text);
  const QSize iconSize = buttonOption->icon.isNull() ? QSize() : buttonOption->iconSize;
  const double contentWidth = textWidth + (iconSize.isValid() ? iconSize.width() + kIconSpacing : 0);
  double x = frame.center().x() - contentWidth / 2;
  if (iconSize.isValid()) {
    // Symbols in the label take the text colour; theme icons are recoloured to match.
    QPixmap pixmap = buttonOption->icon.pixmap(iconSize);
    QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), look.text);
    tint.end();
    painter->drawImage(QPointF(x, frame.center().y() - iconSize.height() / 2.0), tinted);
    x += iconSize.width() + kIconSpacing;
  }
  painter->setPen(look.text);
  painter->setFont(widget ? widget->font() : painter->font());
  painter->drawText(QRectF(x, frame.top(), textWidth + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    buttonOption->text);
  painter->restore();
}

QSize FennPrimaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                               const QSize& contentsSize, const QWidget* widget) const {
  if (type != CT_PushButton) return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
  return fennPrimarySize(contentsSize).toSize();
}

FennPrimaryButton::FennPrimaryButton(const std::string& title, const FennPrimaryButtonOptions& options,
                                     std::function<void()> action, QWidget* parent)
    : QWidget(parent), button_(new QPushButton(QString::fromStdString(title), this)) {
  const auto& [systemImage, disabledReason, fullWidth] = options;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  if (systemImage) button_->setIcon(symbolIcon(*systemImage));
  FennPrimaryButtonStyle::apply(button_, fullWidth);
  button_->setEnabled(!disabledReason);
  if (action) connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  layout->addWidget(button_, 0, fullWidth ? Qt::Alignment() : Qt::AlignHCenter);
  if (disabledReason) {
    reason_ = new QLabel(QString::fromStdString(*disabledReason), this);
    reason_->setFont(fennFont(FennTextStyle::callout));
    reason_->setAlignment(Qt::AlignHCenter);
    reason_->setWordWrap(true);
    reason_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(reason_);
  }
}

}  // namespace solvane
