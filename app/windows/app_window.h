// One of the app's windows (why, schedule, settings): made on first use, carrying the product's
// brand, and opened at most once. Asking for it again while it is open raises and activates the
// open window instead of making a second copy; once the user closes it, it is gone and the next
// request makes a fresh one, so each opening starts from the models' current state.
// Every such window closes with Ctrl+W and Escape (unless a button of its content answers Escape
// itself), opens the settings with Ctrl+, and names the app after its own title ("General — Solvane"),
// so a task list shows which program it belongs to.
#ifndef SOLVANE_APP_WINDOWS_APP_WINDOW_H_
#define SOLVANE_APP_WINDOWS_APP_WINDOW_H_

#include <QPointer>
#include <QWidget>
#include <functional>

namespace solvane {

// A window's content that names where typing belongs whenever the window comes forward.
class TypingTarget {
 public:
  virtual QWidget* typingTarget() const = 0;

 protected:
  ~TypingTarget() = default;
};

class AppWindow {
 public:
  // `make` builds the window's content as a parentless widget; the slot owns what it returns until
  // the window is closed.
  using Factory = std::function<QWidget*()>;

  // `openSettings`: what Ctrl+, does in the window; nothing when empty.
  explicit AppWindow(Factory make, std::function<void()> openSettings = {})
      : make_(std::move(make)), openSettings_(std::move(openSettings)) {}
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Shows the window, making it first when none is open, and brings it to the front; content that is
  // a TypingTarget gets the keyboard focus on its target.
  QWidget* open();
  // The open window; null when none is.
  QWidget* window() const { return window_; }

  // " — Solvane", put after every window title.
  static QString titleSuffix();

 private:
  void addKeys(QWidget* window) const;

  Factory make_;
  std::function<void()> openSettings_;
  QPointer<QWidget> window_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_WINDOWS_APP_WINDOW_H_
