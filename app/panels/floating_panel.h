// The small floating panels of the app: the one-minute warning, the welcome panel, the battery
// alert's fallback and the prompt for a scheduled time. Each is a tool window "Solvane" of fixed width
// that stays above normal windows, carries the product's brand and is shown without taking the focus
// from what the user is doing (a panel that waits for typing takes it). The panel owns the keys that
// answer it (Return for its default button, Escape for its cancel button) and says what a close
// request from the window manager means. Panels open at once are stacked below each other instead of
// covering each other.
#ifndef SOLVANE_APP_PANELS_FLOATING_PANEL_H_
#define SOLVANE_APP_PANELS_FLOATING_PANEL_H_

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace solvane {

class FloatingPanel : public QWidget {
 public:
  struct Options {
    // The content size; the height is the least the panel takes (see fitHeightToContent).
    QSize size;
    // A title bar with a close button; without one the panel is undecorated and draws its own edge.
    bool titleBar = false;
    // Shown active, for a panel that waits for typing.
    bool takesFocus = false;
    // What a close request from outside (the window manager) means for this panel; it runs on the
    // next turn of the event loop. The app itself only hides its panels.
    std::function<void()> onCloseRequest = {};
  };

  explicit FloatingPanel(Options options);

  void setOnCloseRequest(std::function<void()> onCloseRequest) {
    onCloseRequest_ = std::move(onCloseRequest);
  }
  // Return and Enter click `button` and it is drawn as the default; a plain window, unlike a dialog,
  // gives its default button no keys of its own.
  void setDefaultButton(QPushButton* button);
  // Escape clicks `button`.
  void setCancelButton(QPushButton* button);
  // The height the laid-out content needs at the panel's width, and never less than it was made with:
  // larger fonts or a longer translation may need more room than the usual size gives wrapped text.
  void fitHeightToContent();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int minimumContentHeight_;
  bool drawsEdge_;
  std::function<void()> onCloseRequest_;
};

// A button of a panel, named for tests and screen readers by `objectName`.
QPushButton* panelButton(const std::string& title, const char* objectName, QWidget* parent);
// The row of a panel's buttons, at the trailing side, the last one drawn as the primary action.
QHBoxLayout* panelButtonRow(const std::vector<QPushButton*>& buttons);

// Where a panel of `size` goes: centred on `screen`, moved below the open panels it would overlap, or
// above them when there is no room below, else beside them (right, then left).
QRect stackedPanelPlace(QSize size, const std::vector<QRect>& open, const QRect& screen);
// Places the panel (see stackedPanelPlace) on the primary screen, on `wayland` on the active one, and
// brings it to the front without activating the app. `avoid`: other windows it must not cover, counted
// like open panels.
void presentPanel(QWidget* panel, bool wayland, const std::vector<QRect>& avoid = {});
// Places a window of the app that is about to be shown like a panel: centred on the screen in use, off
// the app's other windows and panels, which then keep off it in turn. A window already shown stays
// where the user left it.
void placeWindow(QWidget* window);

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_FLOATING_PANEL_H_
