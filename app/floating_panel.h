// The small floating panels of the app (the one-minute warning, the welcome panel): a titled tool
// window "Solvane" that stays above normal windows, carries the product's brand and is shown
// centred without taking the focus from what the user is doing.
#ifndef SOLVANE_APP_FLOATING_PANEL_H_
#define SOLVANE_APP_FLOATING_PANEL_H_

class QWidget;

namespace solvane {

// A panel of the given content size; `closable` adds the title bar's close button.
QWidget* makeFloatingPanel(int width, int height, bool closable);
// Centres the panel on the primary screen and brings it to the front without activating the app.
void presentPanel(QWidget* panel);

}  // namespace solvane

#endif  // SOLVANE_APP_FLOATING_PANEL_H_
