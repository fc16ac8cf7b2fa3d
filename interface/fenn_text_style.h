// The kit's text styles (body, callout, headline, title 2, title 3), scaled from the application's
// font so the user's font size is respected. Used by the design components and the app's panels.
#ifndef SOLVANE_INTERFACE_FENN_TEXT_STYLE_H_
#define SOLVANE_INTERFACE_FENN_TEXT_STYLE_H_

#include <QFont>

namespace solvane {

enum class FennTextStyle { body, callout, headline, title2, title3 };

// The style's size relative to body text.
double fennTextScale(FennTextStyle style);
// base is the body font (the application's font by default).
QFont fennFont(FennTextStyle style, const QFont& base);
QFont fennFont(FennTextStyle style);

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_TEXT_STYLE_H_
