// The AI tab's "Keep awake while <client> works" switches against a scratch home folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/ai_connect.h"
#include "interface/connect_ai_view.h"
#include "interface/pallis_form.h"
#include "interface/testing/settings_testing.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;

class ConnectAIViewHooksTest : public ::testing::Test {
 protected:
  std::unique_ptr<ConnectAIView> make(const fs::path& bundle) {
    return std::make_unique<ConnectAIView>(test_support::sampleAppInfo(), desktop_.make(false, bundle));
  }
  static PallisSwitch* hookSwitch(const ConnectAIView& view, const std::string& id) {
    return view.findChild<PallisSwitch*>(QString::fromStdString("hooks-" + id));
  }
  static std::string status(const ConnectAIView& view) {
    auto* label = view.findChild<QLabel*>(QStringLiteral("status"));
    return label->isHidden() ? std::string() : label->text().toStdString();
  }

  test_support::RecordingDesktop desktop_;
  test_support::ScratchFolder home_;
  test_support::ScopedEnvironment homeVariable_{"HOME", home_.path().string()};
};

TEST_F(ConnectAIViewHooksTest, EachInstalledClientsSwitchWritesAndRemovesOurHooks) {
  fs::create_directories(home_.path() / ".claude");
  fs::create_directories(home_.path() / ".gemini");
  const fs::path settings = home_.path() / ".claude/settings.json";
  const std::string original = "{\n  \"model\": \"opus\"\n}\n";
  std::ofstream(settings) << original;

  auto view = make("/opt/Solvane.app");
  ASSERT_NE(hookSwitch(*view, "claude-code"), nullptr);
  ASSERT_NE(hookSwitch(*view, "gemini-cli"), nullptr);
  EXPECT_EQ(hookSwitch(*view, "codex"), nullptr) << "Codex CLI is not installed here";
  EXPECT_EQ(PallisFormSection::labelOf(hookSwitch(*view, "claude-code")->parentWidget())->text(),
            "Keep awake while Claude Code works");
  EXPECT_FALSE(hookSwitch(*view, "claude-code")->isChecked());

  hookSwitch(*view, "claude-code")->click();
  EXPECT_TRUE(hookSwitch(*view, "claude-code")->isChecked());
  EXPECT_EQ(status(*view), "Claude Code keeps the computer awake while it works, from its next session.");
  EXPECT_TRUE(
      AIConnect::hooksInstalled("/opt/Solvane.app/Contents/MacOS/solvane", HookClientTarget::claudeCode()));
  EXPECT_EQ(readFile(settings.string() + ".bak"), original);

  // A new view reads the file again.
  view = make("/opt/Solvane.app");
  EXPECT_TRUE(hookSwitch(*view, "claude-code")->isChecked());
  hookSwitch(*view, "claude-code")->click();
  EXPECT_FALSE(hookSwitch(*view, "claude-code")->isChecked());
  EXPECT_EQ(status(*view), "Claude Code no longer keeps the computer awake.");
  EXPECT_EQ(readFile(settings), original);
}

TEST_F(ConnectAIViewHooksTest, AVanishingBundleWritesNoHooks) {
  fs::create_directories(home_.path() / ".gemini");
  auto view = make("/media/ann/disk/Solvane.app");
  ASSERT_NE(hookSwitch(*view, "gemini-cli"), nullptr);
  EXPECT_FALSE(hookSwitch(*view, "gemini-cli")->isEnabled());
}

}  // namespace
}  // namespace solvane
