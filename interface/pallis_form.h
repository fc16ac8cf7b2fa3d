// The grouped form that the settings tabs are laid out in: sections stacked down a scrolling page,
// each an optional header over a rounded box whose rows are divided by hairlines, plus the two
// controls such forms use, a switch and a stepper. Rows hidden by their owner take no room and get
// no divider, so a tab shows or hides conditional rows instead of rebuilding itself. Used by the
// kit's AI and About tabs and by the app's General tab. GUI thread only.
#ifndef SOLVANE_INTERFACE_PALLIS_FORM_H_
#define SOLVANE_INTERFACE_PALLIS_FORM_H_

#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace solvane {

class PallisFormSection;

// The border and dividers of the box behind a section's rows, for a palette and contrast. The box
// itself is the kit's surface.
struct PallisFormLook {
  static constexpr double cornerRadius = 8;
  QColor border;
  QColor divider;
};
PallisFormLook pallisFormLook(const QPalette& palette, bool highContrast);

class PallisForm : public QScrollArea {
  Q_OBJECT

 public:
  explicit PallisForm(QWidget* parent = nullptr);

  // A new section below the others; with a header, its text above the box.
  PallisFormSection* addSection(const std::optional<std::string>& header = std::nullopt);
  // Places a section made elsewhere below the others and takes it over.
  PallisFormSection* addSection(PallisFormSection* section);
  // A widget below the last section, outside any box.
  void addFooter(QWidget* widget);
  QWidget* page() const { return page_; }

 private:
  QWidget* page_;
  QVBoxLayout* sections_;
};

class PallisFormSection : public QWidget {
 public:
  explicit PallisFormSection(const std::optional<std::string>& header, QWidget* parent = nullptr);

  QLabel* header() const { return header_; }  // null without a header
  // Appends a row filled by `row`, or holding it at its own size when it is a button; the section
  // takes it over and returns the row.
  QWidget* addRow(QWidget* row);
  // A row with the text on the leading side and the control on the trailing side; the label is the
  // row's child named "label" and names the control for screen readers.
  QWidget* addRow(const std::string& text, QWidget* control);
  static QLabel* labelOf(QWidget* row);
  // Changes a labelled row's text, and the name its control is read out with.
  static void setRowText(QWidget* row, const std::string& text);

 private:
  class Box;
  QLabel* header_ = nullptr;
  Box* box_;
};

// An on/off switch drawn as a pill in the brand's fill with a white knob.
class PallisSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PallisSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A stepper: minus and plus buttons that move an integer through a range by a fixed step. The value
// is shown by the row's own label.
class PallisStepper : public QWidget {
  Q_OBJECT

 public:
  PallisStepper(int minimum, int maximum, int step, QWidget* parent = nullptr);

  int value() const { return value_; }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int step() const { return step_; }
  // Shows `value` clamped to the range without announcing it.
  void setValue(int value);
  QToolButton* down() const { return down_; }
  QToolButton* up() const { return up_; }

 signals:
  // The user moved the value.
  void valueChanged(int value);

 private:
  void move(int by);
  void refreshButtons();

  int minimum_;
  int maximum_;
  int step_;
  int value_;
  QToolButton* down_;
  QToolButton* up_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_PALLIS_FORM_H_
