// The prompt for a scheduled time, as a picture. What it does is tested through the desktop actions
// that open it (desktop_activation_test.cpp).
#include "app/panels/when_prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <filesystem>

#include "interface/fenn_theme.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Pictures of the prompt for a person to look at, in <build>/screenshots; they check nothing.
TEST(WhenPromptPictureMaker, WritesItsPictures) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  const QPalette original = QApplication::palette();
  // Light, dark and their high-contrast forms; a forced appearance stays until another is forced.
  for (const char* appearance : {"light", "dark", "light-hc", "dark-hc"}) {
    test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", appearance);
    FennAppearance::applyOverride();
    for (bool vietnamese : {false, true}) {
      auto* prompt =
          new WhenPrompt(SchedulePowerIntent{}, AppLanguage(vietnamese), [](std::string) {}, [] {});
      prompt->field()->setText("23:30");
      prompt->window()->adjustSize();
      const fs::path file =
          folder / (std::string("when-prompt-") + (vietnamese ? "vi" : "en") + "-" + appearance + ".png");
      EXPECT_TRUE(prompt->window()->grab().toImage().save(QString::fromStdString(file.string()))) << file;
      delete prompt->window();
    }
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace solvane
