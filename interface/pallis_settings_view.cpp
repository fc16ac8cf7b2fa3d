#include "interface/pallis_settings_view.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/pallis_text.h"
#include "interface/about_view.h"
#include "interface/connect_ai_view.h"
#include "interface/pallis_form.h"
#include "interface/symbol_icons.h"
#include "interface/updater_model.h"

namespace solvane {

namespace {

constexpr int kFrameAllowance = 80;

}  // namespace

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
  // Rows of the General tab that come and go (the battery section) change what it needs.
  if (auto* form = general_->findChild<PallisForm*>()) form->page()->installEventFilter(this);

  // One title whatever the tab, as Linux settings windows are named.
  setWindowTitle(L(info.appName + " Settings", "Cài đặt " + info.appName));
}

void PallisSettingsView::fitHeight() {
  fitPending_ = false;
  auto* form = general_->findChild<PallisForm*>();
  if (form == nullptr) return;
  QWidget* page = form->page();
  layout()->activate();
  const int pageWidth = form->viewport()->width();
  const int needed = page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
  const int chrome = QWidget::height() - form->viewport()->height();
  int room = QWIDGETSIZE_MAX;
  if (QScreen* screen = this->screen()) {
    // Room for the window's frame and a panel or two.
    room = screen->availableGeometry().height() - kFrameAllowance;
  }
  const int fitted = std::max(height, std::min(chrome + needed, room));
  if (fitted != QWidget::height()) setFixedSize(width, fitted);
}

void PallisSettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitHeight();
}

bool PallisSettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && !fitPending_) {
    fitPending_ = true;
    // After the page's own layout has taken the change in.
    QMetaObject::invokeMethod(this, &PallisSettingsView::fitHeight, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace solvane
