/*
 * Checks the stepper, the labelled rows and the line colours of the settings form by driving real
 * widgets and reading back what they show. The stepper test runs as one story: each click starts
 * from the value the step before it left, so its lines cannot be reordered. The row and colour
 * tests stand alone.
 */
#include "interface/pallis_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <vector>

#include "interface/fenn_theme.h"

namespace solvane {
namespace {

TEST(PallisStepperTest, StepsWithinItsRangeAndAnnouncesOnlyTheUsersMoves) {
  PallisStepper stepper(0, 40, 5);
  std::vector<int> announced;
  QObject::connect(&stepper, &PallisStepper::valueChanged, [&](int value) { announced.push_back(value); });

  stepper.setValue(10);
  EXPECT_TRUE(announced.empty()) << "showing a value is not a move";
  stepper.down()->click();
  stepper.down()->click();
  EXPECT_EQ(stepper.value(), 0);
  EXPECT_FALSE(stepper.down()->isEnabled());
  // Qt ignores click() on a disabled button, so this third press must add nothing to the two moves
  // already announced.
  stepper.down()->click();
  EXPECT_EQ(announced, (std::vector<int>{5, 0}));

  // A value out of range is clamped, not refused: 55 becomes the maximum of 40, and the next step
  // down announces 40 - 5 = 35.
  stepper.setValue(55);
  EXPECT_EQ(stepper.value(), 40);
  EXPECT_FALSE(stepper.up()->isEnabled());
  EXPECT_TRUE(stepper.down()->isEnabled());
  stepper.down()->click();
  EXPECT_EQ(announced.back(), 35);
}

TEST(PallisFormTest, LabelledRowsNameTheirControls) {
  PallisFormSection section(std::string("Battery"));
  auto* toggle = new PallisSwitch;
  QWidget* row = section.addRow("Battery alerts", toggle);
  EXPECT_EQ(section.header()->text(), "Battery");
  EXPECT_EQ(PallisFormSection::labelOf(row)->text(), "Battery alerts");
  EXPECT_EQ(toggle->accessibleName(), "Battery alerts");
  // A new text goes into the same row in place; a screen reader must get the new words along with
  // the label.
  PallisFormSection::setRowText(row, "Cảnh báo pin");
  EXPECT_EQ(PallisFormSection::labelOf(row)->text(), "Cảnh báo pin");
  EXPECT_EQ(toggle->accessibleName(), "Cảnh báo pin");
  EXPECT_TRUE(toggle->isCheckable());
  EXPECT_EQ(PallisFormSection(std::nullopt).header(), nullptr);
}

TEST(PallisFormTest, BordersAndDividersStrengthenWithContrast) {
  for (FennAppearanceName appearance :
       {FennAppearanceName::light, FennAppearanceName::dark, FennAppearanceName::lightHighContrast,
        FennAppearanceName::darkHighContrast}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    const QPalette palette = fennPalette(appearance);
    const PallisFormLook plain = pallisFormLook(palette, false);
    const PallisFormLook strong = pallisFormLook(palette, true);
    EXPECT_GT(plain.border.alphaF(), 0);
    EXPECT_GT(strong.border.alphaF(), plain.border.alphaF());
    EXPECT_GT(strong.divider.alphaF(), plain.divider.alphaF());
    // Drawn in the text's colour, so they show on either scheme.
    EXPECT_EQ(plain.border.rgb(), palette.color(QPalette::WindowText).rgb());
  }
}

}  // namespace
}  // namespace solvane
