// One of the app's windows (why, schedule, settings): made on first use, carrying the product's
// brand, and opened at most once. Asking for it again while it is open raises and activates the
// open window instead of making a second copy; once the user closes it, it is gone and the next
// request makes a fresh one, so each opening starts from the models' current state.
#ifndef SOLVANE_APP_APP_WINDOW_H_
#define SOLVANE_APP_APP_WINDOW_H_

#include <QPointer>
#include <QWidget>
#include <functional>

namespace solvane {

class AppWindow {
 public:
  // `make` builds the window's content as a parentless widget; the slot owns what it returns until
  // the window is closed.
  using Factory = std::function<QWidget*()>;

  explicit AppWindow(Factory make) : make_(std::move(make)) {}
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Shows the window, making it first when none is open, and brings it to the front.
  QWidget* open();
  // The open window; null when none is.
  QWidget* window() const { return window_; }

 private:
  Factory make_;
  QPointer<QWidget> window_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_APP_WINDOW_H_
