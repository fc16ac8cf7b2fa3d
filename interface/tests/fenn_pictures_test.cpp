// The toast, the step list and the ring in the product's brand, light and dark, plain and high
// contrast, written to the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

#include "interface/fenn_motion.h"
#include "interface/fenn_ring.h"
#include "interface/fenn_steps.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"
#include "interface/fenn_toast.h"
#include "interface/testing/manual_fenn_clock.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

std::vector<FennStep> setUp(int finished) {
  std::vector<FennStep> steps{
      {.id = "install", .title = "Install the command-line tool", .actionTitle = "Install"},
      {.id = "connect",
       .title = "Connect your AI app",
       .actionTitle = "Connect",
       .why = "Your agent asks Solvane to keep the computer awake while it works, and lets it sleep "
              "when it is done."},
      {.id = "floor", .title = "Set a battery floor", .actionTitle = "Choose", .optional = true},
      {.id = "try", .title = "Try it once", .actionTitle = "Try"},
  };
  for (int i = 0; i < finished && i < static_cast<int>(steps.size()); ++i) steps[i].done = true;
  return steps;
}

QWidget* ringWith(double progress, const QString& caption, QWidget* parent) {
  auto* centre = new QLabel(caption);
  centre->setFont(fennFont(FennTextStyle::headline));
  return new FennRing(progress, 64, 8, centre, parent);
}

TEST(FennPicturesTest, WritesPicturesToLookAt) {
  const QPalette original = QApplication::palette();
  FennMotion::force(true);
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(SOLVANE_BINARY_DIR "/components")));
  for (const char* file : {"light", "dark", "light-hc", "dark-hc"}) {
    SCOPED_TRACE(file);
    test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", file);
    FennAppearance::applyOverride();
    test_support::ManualFennClock clock;
    QWidget root;
    FennTheme::install(&root, FennBrands::orvent());
    root.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    // The list at the start, half way (a required step open after an optional one) and finished.
    for (int finished : {0, 2, 4}) column->addWidget(new FennSteps(setUp(finished), &root));

    auto* rings = new QHBoxLayout;
    rings->setSpacing(18);
    for (auto [progress, caption] : std::vector<std::pair<double, QString>>{
             {0, "0%"}, {0.426, "43%"}, {0.75, "3/4"}, {1, "4/4"}, {1.2, "120%"}}) {
      rings->addWidget(ringWith(progress, caption, &root));
    }
    rings->addStretch(1);
    column->addLayout(rings);

    // The toast floats over a block of content, as over any widget.
    auto* block = new QWidget(&root);
    block->setMinimumHeight(110);
    auto* blockText = new QVBoxLayout(block);
    blockText->addWidget(new QLabel("Keeping the computer awake while your agents work.", block));
    blockText->addStretch(1);
    column->addWidget(block);
    FennToastMessage message;
    message.setText("Connected to Claude Code");
    fennToast(block, &message, clock);

    root.resize(560, root.sizeHint().height());
    root.show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(root.grab().save(QStringLiteral(SOLVANE_BINARY_DIR "/components/progress-") + file + ".png"));

    // The explanation popover of the open step, with the row it points at.
    auto* list = root.findChildren<FennSteps*>().at(0);
    list->row(1)->whyLink()->click();
    FennWhyPopover* popover = list->row(1)->whyPopover();
    ASSERT_NE(popover, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(
        popover->grab().save(QStringLiteral(SOLVANE_BINARY_DIR "/components/why-popover-") + file + ".png"));
    popover->close();
  }
  FennMotion::force(std::nullopt);
  QApplication::setPalette(original);
  QApplication::sendPostedEvents();
}

}  // namespace
}  // namespace solvane
