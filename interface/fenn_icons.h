// The kit's icon components: FennBadgeIcon (a white symbol on a brand-filled rounded square, shown
// by the panels and the why window), FennAppIcon (the application's icon, shown by the About tab and
// the welcome panel) and FennHero (a centred header block).
// Their geometry comes from plain functions that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_ICONS_H_
#define SOLVANE_INTERFACE_FENN_ICONS_H_

#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace solvane {

struct FennBadgeGeometry {
  double symbolSize;    // size x 0.46
  double cornerRadius;  // size x 0.26
};

FennBadgeGeometry fennBadgeGeometry(double size);

class FennBadgeIcon : public QWidget {
  Q_OBJECT

 public:
  FennBadgeIcon(std::string systemImage, double size, QWidget* parent = nullptr);

  const std::string& systemImage() const { return systemImage_; }
  void setSystemImage(std::string systemImage);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string systemImage_;
  double size_;
};

class FennAppIcon : public QWidget {
 public:
  explicit FennAppIcon(double size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
};

// The icon above a hero's title.
struct FennHeroArt {
  std::optional<std::string> systemImage;  // in a badge
  bool appIcon = false;                    // the application icon, which wins over a symbol
  double size = 48;
};

// Which icon a hero shows: the application icon wins over a symbol; neither means none.
enum class FennHeroIcon { app, badge, none };
FennHeroIcon fennHeroIcon(const FennHeroArt& art);

class FennHero : public QWidget {
 public:
  static constexpr int maximumWidth = 440;

  FennHero(const std::string& title, const std::optional<std::string>& subtitle, const FennHeroArt& art,
           QWidget* parent = nullptr);

  QWidget* icon() const { return icon_; }  // null without an icon

 private:
  QWidget* icon_ = nullptr;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_ICONS_H_
