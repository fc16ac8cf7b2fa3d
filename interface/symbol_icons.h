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
// The symbol in `colour` at the usual icon sizes: the theme icon's shape recoloured, or our drawing.
// For menus, whose text colour follows their own palette.
QIcon symbolIcon(std::string_view symbol, const QColor& colour);
// The glyph surrounded by a ring of `halo` colour `radius` pixels wide, on an image of the same size:
// the glyph is drawn smaller to leave room for the ring. Reads on any background, since one of the two
// colours contrasts with it.
QImage withHalo(const QImage& glyph, const QColor& halo, double radius);
// The symbol for a status tray at the usual tray sizes: drawn in the scheme's text colour (white on a
// dark scheme, black otherwise) with a halo of the other, so it reads on dark and light panels alike,
// also where a panel does not follow the desktop's scheme.
QIcon traySymbolIcon(std::string_view symbol, bool darkScheme);
// The halo width for an icon of side pixels.
double trayHaloRadius(int side);

// The symbol in one colour (for white symbols on brand fills and status-coloured banners):
// the theme icon's shape recoloured, or our drawing.
QImage symbolImage(std::string_view symbol, int side, const QColor& colour, qreal devicePixelRatio = 1);

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_SYMBOL_ICONS_H_
