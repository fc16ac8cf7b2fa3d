/*
 * Tests the reading and the following of GNOME's appearance settings. A table covers the colour
 * scheme names; the rest needs a fixture that compiles a schema file into a scratch folder and
 * points GIO at it before the first GSettings object is made. The test then writes one key at a
 * time, waits until the watch has reported the expected appearance and compares that with a direct
 * read. The reports are shared with the watch's callback and guarded by a mutex.
 */
#include "platform/gnome_settings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane::platform {
namespace {

TEST(GnomeSettingsTest, ColourSchemeNames) {
  struct Case {
    const char* value;
    ColorScheme scheme;
  };
  // Names are matched whole: "dark" is not "prefer-dark" and ends as noPreference, just as
  // "default" does.
  for (const Case& c : {Case{"prefer-dark", ColorScheme::dark}, Case{"prefer-light", ColorScheme::light},
                        Case{"default", ColorScheme::noPreference}, Case{"dark", ColorScheme::noPreference},
                        Case{"", ColorScheme::noPreference}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(gnomeColorScheme(c.value), c.scheme);
  }
}

// GNOME's schemas compiled into a scratch folder, the only ones this process sees, over GSettings'
// in-memory backend (GIO takes both from the environment once per process).
class GnomeSettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/glib-compile-schemas")) GTEST_SKIP() << "no glib-compile-schemas";
    const std::string schemas = (folder_.path() / "schemas").string();
    std::filesystem::create_directories(schemas);
    std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/platform/tests/gnome_schemas/solvane-test.gschema.xml",
                               schemas + "/solvane-test.gschema.xml");
    // GSettings reads the compiled form, not the XML, so the folder is of use only after this
    // command has succeeded.
    ASSERT_EQ(std::system(("/usr/bin/glib-compile-schemas " + schemas).c_str()), 0);
    schemaDir_.emplace("GSETTINGS_SCHEMA_DIR", schemas);
    // The folder "none" is not created, so schemas installed on the machine don't come in through
    // the data directories.
    dataDirs_.emplace("XDG_DATA_DIRS", (folder_.path() / "none").string());
    backend_.emplace("GSETTINGS_BACKEND", "memory");
  }

  // Writes one key through a GSettings object of its own. g_settings_set_value takes over a
  // floating value, so callers pass a fresh g_variant_new_* result, don't release it and use it
  // once.
  static void set(const char* schema, const char* key, GVariant* value) {
    GSettings* settings = g_settings_new(schema);
    ASSERT_TRUE(g_settings_set_value(settings, key, value));
    g_settings_sync();
    g_object_unref(settings);
  }

  test_support::ScratchFolder folder_;
  // Optional because SetUp sets them only after the schemas have compiled. Declared after folder_,
  // they are undone before the folder is deleted.
  std::optional<test_support::ScopedEnvironment> schemaDir_, dataDirs_, backend_;
};

TEST_F(GnomeSettingsFixture, ReadsAndFollowsTheSettings) {
  EXPECT_EQ(gnomeAppearance(),
            (GnomeAppearance{
                .colorScheme = ColorScheme::noPreference, .highContrast = false, .textScalingFactor = 1.0}));
  std::mutex lock;
  std::vector<GnomeAppearance> seen;
  // Gives nothing until the first report arrives; that equals no expected appearance, so the wait
  // simply goes on.
  auto last = [&]() -> std::optional<GnomeAppearance> {
    std::lock_guard<std::mutex> guard(lock);
    if (seen.empty()) return std::nullopt;
    return seen.back();
  };
  {
    auto watch = GnomeAppearanceWatch::start([&](const GnomeAppearance& appearance) {
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(appearance);
    });
    struct Step {
      const char* name;
      const char* schema;
      const char* key;
      GVariant* value;
      GnomeAppearance expected;
    };
    // The steps build on one another: the scale of 1.5 set by the second is still expected in the
    // third and fourth, and dark lasts until the fourth replaces it.
    const std::vector<Step> steps{
        {"dark",
         "org.gnome.desktop.interface",
         "color-scheme",
         g_variant_new_string("prefer-dark"),
         {.colorScheme = ColorScheme::dark, .highContrast = false, .textScalingFactor = 1.0}},
        {"larger text",
         "org.gnome.desktop.interface",
         "text-scaling-factor",
         g_variant_new_double(1.5),
         {.colorScheme = ColorScheme::dark, .highContrast = false, .textScalingFactor = 1.5}},
        {"high contrast",
         "org.gnome.desktop.a11y.interface",
         "high-contrast",
         g_variant_new_boolean(TRUE),
         {.colorScheme = ColorScheme::dark, .highContrast = true, .textScalingFactor = 1.5}},
        {"light",
         "org.gnome.desktop.interface",
         "color-scheme",
         g_variant_new_string("prefer-light"),
         {.colorScheme = ColorScheme::light, .highContrast = true, .textScalingFactor = 1.5}},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      set(step.schema, step.key, step.value);
      // Only the latest report counts, so repeated or intermediate ones do no harm.
      EXPECT_TRUE(test_support::waitUntil([&] { return last() == step.expected; }));
      EXPECT_EQ(gnomeAppearance(), step.expected);
    }
  }
  // Gone with the watch: nothing more is reported.
  const size_t reported = seen.size();
  set("org.gnome.desktop.interface", "color-scheme", g_variant_new_string("default"));
  EXPECT_EQ(seen.size(), reported);
  // The write did take effect, so the unchanged count above comes from the ended watch and not
  // from a lost change.
  EXPECT_EQ(gnomeAppearance().colorScheme, ColorScheme::noPreference);
}

}  // namespace
}  // namespace solvane::platform
