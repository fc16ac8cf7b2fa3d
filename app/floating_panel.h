// The small floating panels of the app (the one-minute warning, the welcome panel, the battery alert):
// an undecorated tool window "Solvane" of fixed size that stays above normal windows, carries the
// product's brand and is shown without taking the focus from what the user is doing. Panels open at
// once are stacked below each other instead of covering each other.
#ifndef SOLVANE_APP_FLOATING_PANEL_H_
#define SOLVANE_APP_FLOATING_PANEL_H_

#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace solvane {

class FloatingPanel : public QWidget {
 public:
  // `onCloseRequest` is what a close request from outside (the window manager) means for this panel;
  // the app itself only hides its panels. It runs on the next turn of the event loop.
  FloatingPanel(QSize size, std::function<void()> onCloseRequest = {});

  void setOnCloseRequest(std::function<void()> onCloseRequest) {
    onCloseRequest_ = std::move(onCloseRequest);
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onCloseRequest_;
};

// A panel of the given content size; its layout and children are the caller's.
FloatingPanel* makeFloatingPanel(int width, int height, std::function<void()> onCloseRequest = {});
// Where a panel of `size` goes: centred on `screen`, moved below the open panels it would overlap, or
// above them when there is no room below.
QRect stackedPanelPlace(QSize size, const std::vector<QRect>& open, const QRect& screen);
// Places the panel (see stackedPanelPlace) and brings it to the front without activating the app.
void presentPanel(QWidget* panel);

}  // namespace solvane

#endif  // SOLVANE_APP_FLOATING_PANEL_H_
