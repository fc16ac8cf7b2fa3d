// The window "why": what keeps this computer awake. A header with the app's own state (the awake
// model's status line), then every process that now prevents idle sleep or keeps the screen on,
// named as a person knows it (the name a holder gave itself, an application's name instead of its
// identifier, "Sound output" instead of the sound server), with the reason in the holder's own
// words, and apart, what only delays sleep. Opened from the
// menu through an AppWindow; each time it is shown, and on Refresh, it ticks the engine once and
// reads the holds again. Everything runs on the GUI thread; reading the holds is bounded by the
// inhibitor listing's time budget.
#ifndef SOLVANE_APP_WINDOWS_WHY_VIEW_H_
#define SOLVANE_APP_WINDOWS_WHY_VIEW_H_

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"
#include "engine/assertion_reader.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace solvane {

class AwakeModel;
class FennBadgeIcon;

// What the explanation is built from.
struct WhySources {
  std::vector<PowerAssertionInfo> records;
  int32_t ownPID = 0;
  // The display name of the installed application with this identifier; none when none is.
  std::function<std::optional<std::string>(const std::string&)> applicationName;

  // The holds now, this process, and the installed desktop entries (read only when a hold names an
  // application).
  static WhySources live();
};

class WhyView : public QWidget {
 public:
  static constexpr int defaultWidth = 520;
  static constexpr int defaultHeight = 360;

  WhyView(AwakeModel& model, std::function<WhySources()> sources, QWidget* parent = nullptr);

  // Ticks the engine, refreshes the model and builds the explanation anew.
  void load();

  // "Solvane: " and the status line, then who holds each system-sleep, screen and lid block, and who
  // delays sleep.
  static std::string humanText(const std::string& statusLine, const WhySources& sources,
                               const AppLanguage& language);
  static std::string title(const AppLanguage& language);

  QString text() const;
  QString headerLine() const;
  const FennBadgeIcon& badge() const { return *badge_; }
  QPushButton* refreshButton() const { return refresh_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refreshHeader();

  AwakeModel& model_;
  std::function<WhySources()> sources_;
  FennBadgeIcon* badge_;
  QLabel* status_;
  QPlainTextEdit* text_;
  QPushButton* refresh_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_WINDOWS_WHY_VIEW_H_
