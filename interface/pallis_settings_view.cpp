#include "interface/pallis_settings_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "core/pallis_text.h"
#include "interface/about_view.h"
#include "interface/connect_ai_view.h"
#include "interface/symbol_icons.h"
#include "interface/updater_model.h"

namespace solvane {

PallisSettingsView::PallisSettingsView(const PallisAppInfo& info, UpdaterModel& updater,
                                       const GeneralBuilder& general, PallisDesktop desktop, QWidget* parent)
    : QWidget(parent), updater_(updater), tabs_(new QTabWidget(this)), general_(general()) {
  auto L = [&desktop](std::string_view english, std::string_view vietnamese) {
    return QString::fromStdString(pallisResolve(english, vietnamese, desktop.vietnamese));
  };
  setObjectName(QStringLiteral("settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  tabs_->setDocumentMode(true);
  tabs_->addTab(general_, symbolIcon("gearshape"), L("General", "Chung"));
  tabs_->addTab(new ConnectAIView(info, desktop), symbolIcon("sparkles"), L("AI", "AI"));
  tabs_->addTab(new AboutView(info, std::move(desktop)), symbolIcon("info.circle"), L("About", "Giới thiệu"));
  column->addWidget(tabs_);
  setFixedSize(width, height);

  auto retitle = [this](int index) { setWindowTitle(tabs_->tabText(index)); };
  connect(tabs_, &QTabWidget::currentChanged, this, retitle);
  retitle(tabs_->currentIndex());
}

}  // namespace solvane
