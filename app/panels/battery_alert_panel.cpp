#include "app/panels/battery_alert_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/panels/floating_panel.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"

namespace solvane {

BatteryAlertPanel::BatteryAlertPanel(BatteryModel& model, bool wayland, QObject* parent)
    : QObject(parent), model_(model), wayland_(wayland) {
  connect(&model, &BatteryModel::alertForPanel, this, &BatteryAlertPanel::show);
}

BatteryAlertPanel::~BatteryAlertPanel() { delete panel_.data(); }

QWidget* BatteryAlertPanel::build(const BatteryAlert& alert, const AppLanguage& language) {
  auto* panel = new FloatingPanel({.size = {width, minimumHeight}, .titleBar = true});
  panel->setObjectName(QStringLiteral("batteryAlertPanel"));

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  const bool high = alert.kind.which == BatteryAlert::Kind::Case::high;
  auto* badge = new FennBadgeIcon(high ? "battery.100percent.bolt" : "battery.25percent", 40, panel);
  top->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new QLabel(QString::fromStdString(alert.title(language.vietnamese())), panel);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(fennFont(FennTextStyle::headline));
  title->setWordWrap(true);
  auto* body = new QLabel(QString::fromStdString(alert.body(language.vietnamese())), panel);
  body->setObjectName(QStringLiteral("body"));
  body->setFont(fennFont(FennTextStyle::callout));
  body->setWordWrap(true);
  fennSetTextColour(body, FennTheme::resolve(panel).secondary());
  texts->addWidget(title);
  texts->addWidget(body);
  texts->addStretch(1);
  top->addLayout(texts, 1);
  column->addLayout(top);

  auto* ok = panelButton("OK", "ok", panel);
  panel->setDefaultButton(ok);
  QObject::connect(ok, &QPushButton::clicked, panel, &QWidget::close);
  column->addLayout(panelButtonRow({ok}));

  // The texts wrap within the fixed width; the height follows them.
  panel->fitHeightToContent();
  return panel;
}

void BatteryAlertPanel::show(const BatteryAlert& alert) {
  if (panel_) {
    QWidget* previous = panel_;
    previous->close();
    // Its own button may be on the stack when a new alert arrives from a nested event loop.
    previous->deleteLater();
  }
  QWidget* panel = build(alert, model_.language());
  panel_ = panel;
  presentPanel(panel, wayland_);
  model_.beep();
}

}  // namespace solvane
