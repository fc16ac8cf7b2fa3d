#include "app/app_window.h"

#include "core/fenn_brand.h"
#include "interface/fenn_theme.h"

namespace solvane {

AppWindow::~AppWindow() { delete window_.data(); }

QWidget* AppWindow::open() {
  if (!window_) {
    window_ = make_();
    window_->setAttribute(Qt::WA_DeleteOnClose);
    FennTheme::install(window_, FennBrands::orvent());
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_;
}

}  // namespace solvane
