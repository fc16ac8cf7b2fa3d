// The one place that turns the system's symbol names ("sun.max.fill", "moon.zzz") into icons: the
// freedesktop icon theme's name for the symbol when the theme has it, else our own drawing. The
// menu, the tray icon and the design components ask here for every symbol they show.
#ifndef SOLVANE_INTERFACE_SYMBOL_ICONS_H_
#define SOLVANE_INTERFACE_SYMBOL_ICONS_H_

#include <QColor>
#include <QIcon>
#include <QImage>
#include <optional>
#include <string_view>
#include <vector>

namespace solvane {

// The freedesktop icon name standing in for a symbol; none when no theme icon fits it.
std::optional<std::string_view> freedesktopIconName(std::string_view symbol);
// The symbols the application shows; each has a drawing of its own.
const std::vector<std::string_view>& knownSymbols();

// The symbol drawn by us in colour on a transparent square of side pixels. An unknown symbol is
// drawn as an empty rounded square, so a caller never gets nothing.
QImage drawnSymbol(std::string_view symbol, int side, const QColor& colour);
// The theme's icon for the symbol when the current icon theme has one, else our drawing in the
// palette's text colour.
QIcon symbolIcon(std::string_view symbol);
// The symbol in one colour (for white symbols on brand fills and status-coloured banners):
// the theme icon's shape recoloured, or our drawing.
QImage symbolImage(std::string_view symbol, int side, const QColor& colour, qreal devicePixelRatio = 1);

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_SYMBOL_ICONS_H_
