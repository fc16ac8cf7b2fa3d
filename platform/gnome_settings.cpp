#include "platform/gnome_settings.h"

#include <gio/gio.h>

#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace solvane::platform {

namespace {

constexpr const char* kInterface = "org.gnome.desktop.interface";
constexpr const char* kAccessibility = "org.gnome.desktop.a11y.interface";

// GSettings aborts the process for a schema or key it does not know: both are looked up first.
GSettings* settingsWithKey(const char* schemaId, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
  if (schema == nullptr) return nullptr;
  const bool known = g_settings_schema_has_key(schema, key) != 0;
  g_settings_schema_unref(schema);
  return known ? g_settings_new(schemaId) : nullptr;
}

std::optional<std::string> stringKey(GSettings* settings, const char* key) {
  if (settings == nullptr) return std::nullopt;
  GVariant* value = g_settings_get_value(settings, key);
  std::optional<std::string> text;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

std::optional<bool> boolKey(GSettings* settings, const char* key) {
  if (settings == nullptr) return std::nullopt;
  GVariant* value = g_settings_get_value(settings, key);
  std::optional<bool> flag;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) flag = g_variant_get_boolean(value) != 0;
  g_variant_unref(value);
  return flag;
}

std::optional<double> scaleKey(GSettings* settings, const char* key) {
  if (settings == nullptr) return std::nullopt;
  GVariant* value = g_settings_get_value(settings, key);
  std::optional<double> scale;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) {
    const double factor = g_variant_get_double(value);
    // The range GNOME's schema allows; a hand-edited database may hold anything.
    if (factor >= 0.5 && factor <= 3.0) scale = factor;
  }
  g_variant_unref(value);
  return scale;
}

// The settings objects of the three keys, each null where its schema or key is missing.
struct Sources {
  GSettings* interface = settingsWithKey(kInterface, "color-scheme");
  GSettings* scaling = settingsWithKey(kInterface, "text-scaling-factor");
  GSettings* accessibility = settingsWithKey(kAccessibility, "high-contrast");

  Sources() = default;
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;
  ~Sources() {
    for (GSettings* settings : {interface, scaling, accessibility}) {
      if (settings != nullptr) g_object_unref(settings);
    }
  }

  GnomeAppearance read() const {
    GnomeAppearance appearance;
    if (std::optional<std::string> scheme = stringKey(interface, "color-scheme"))
      appearance.colorScheme = gnomeColorScheme(*scheme);
    appearance.highContrast = boolKey(accessibility, "high-contrast");
    appearance.textScalingFactor = scaleKey(scaling, "text-scaling-factor");
    return appearance;
  }
};

}  // namespace

ColorScheme gnomeColorScheme(const std::string& value) {
  if (value == "prefer-dark") return ColorScheme::dark;
  if (value == "prefer-light") return ColorScheme::light;
  return ColorScheme::noPreference;
}

GnomeAppearance gnomeAppearance() {
  const Sources sources;
  return sources.read();
}

struct GnomeAppearanceWatch::State {
  std::function<void(const GnomeAppearance&)> onChange;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread thread;

  ~State() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  static void changed(GSettings*, gchar*, gpointer data) {
    auto* self = static_cast<std::pair<State*, Sources*>*>(data);
    self->first->onChange(self->second->read());
  }

  void run(std::promise<void>& started) {
    // Signals of settings made here arrive through this thread's own context, not the process's main one.
    g_main_context_push_thread_default(context);
    {
      Sources sources;
      std::pair<State*, Sources*> data{this, &sources};
      for (GSettings* settings : {sources.interface, sources.scaling, sources.accessibility}) {
        if (settings != nullptr) g_signal_connect(settings, "changed", G_CALLBACK(&State::changed), &data);
      }
      // GSettings reports changes only of keys read since a handler was connected.
      sources.read();
      started.set_value();
      g_main_loop_run(loop);
      for (GSettings* settings : {sources.interface, sources.scaling, sources.accessibility}) {
        if (settings != nullptr) g_signal_handlers_disconnect_by_data(settings, &data);
      }
    }
    g_main_context_pop_thread_default(context);
  }
};

GnomeAppearanceWatch::GnomeAppearanceWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<GnomeAppearanceWatch> GnomeAppearanceWatch::start(
    std::function<void(const GnomeAppearance&)> onChange) {
  auto state = std::make_unique<State>();
  state->onChange = std::move(onChange);
  std::promise<void> started;
  std::future<void> ready = started.get_future();
  State* raw = state.get();
  state->thread = std::thread([raw, &started] { raw->run(started); });
  ready.wait();
  return std::unique_ptr<GnomeAppearanceWatch>(new GnomeAppearanceWatch(std::move(state)));
}

GnomeAppearanceWatch::~GnomeAppearanceWatch() {
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
}

}  // namespace solvane::platform
