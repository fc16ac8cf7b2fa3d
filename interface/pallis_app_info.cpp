/*
 * Turns the host application's fixed details into the texts shown to users and the mail link of a
 * problem report. The constructor settles the terms address and the credits once, while the
 * version is read from the bundle's info dictionary again on each call. The report link comes in
 * two steps: the overload without arguments gathers version, system and language, and the other
 * builds the link from those values and the record's fields alone. A dictionary that can't be used
 * costs the report its version number, not the link.
 */
#include "interface/pallis_app_info.h"

#include <exception>

#include "core/json_value.h"
#include "platform/main_bundle.h"
#include "platform/operating_system.h"
#include "platform/private_files.h"

namespace solvane {

namespace {

// No software-update framework runs on Linux, so these are the only credits.
const std::vector<std::string> kComponents{
    "Qt — GNU Lesser General Public License v3 © The Qt Company Ltd.",
    "ICU — Unicode License © Unicode, Inc.",
    "sdbus-c++ — GNU Lesser General Public License v2.1 © Kistler Instrumente AG",
    "libsystemd — GNU Lesser General Public License v2.1 © The systemd authors",
};

// The processor word is fixed; it is not looked up.
constexpr const char* kProcessor = "Intel";

// Falls back both when the key is absent and when its value isn't a string. A string that is
// present but empty is returned as it is.
std::string stringOr(const JSONValue::Object& info, const char* key, const char* fallback) {
  auto entry = info.find(key);
  if (entry == info.end()) return fallback;
  const std::string* text = entry->second.asString();
  return text ? *text : fallback;
}

// Encodes the UTF-8 bytes of the text, leaving letters, digits, "-", ".", "_", "~" and the
// characters in keep: "1.0.0 (12)" becomes "1.0.0%20%2812%29".
QByteArray encoded(const std::string& text, const QByteArray& keep = {}) {
  return QUrl::toPercentEncoding(QString::fromStdString(text), keep);
}

}  // namespace

// The parameters share the members' names, so the body needs this-> to reach a member. It resolves
// against this->websiteURL because the parameter of that name has already been moved from.
PallisAppInfo::PallisAppInfo(std::string appName, std::string cliName, std::string mcpServerName,
                             std::string appID, QUrl privacyURL, QUrl websiteURL, std::string supportEmail,
                             std::string privacySummary, std::optional<QUrl> termsURL,
                             std::vector<std::string> acknowledgements)
    : appName(std::move(appName)),
      cliName(std::move(cliName)),
      mcpServerName(std::move(mcpServerName)),
      appID(std::move(appID)),
      privacyURL(std::move(privacyURL)),
      websiteURL(std::move(websiteURL)),
      supportEmail(std::move(supportEmail)),
      privacySummary(std::move(privacySummary)) {
  // A reference starting with "/" replaces the website's whole path: the site root, not its folder.
  this->termsURL = termsURL ? *termsURL : this->websiteURL.resolved(QUrl(QStringLiteral("/terms.html")));
  // Assigning copies the shared list, so the caller's lines are appended to this record's copy
  // only.
  this->acknowledgements = componentAcknowledgements();
  this->acknowledgements.insert(this->acknowledgements.end(), acknowledgements.begin(),
                                acknowledgements.end());
}

const std::vector<std::string>& PallisAppInfo::componentAcknowledgements() { return kComponents; }

std::string PallisAppInfo::version() const { return versionOf(platform::mainBundleURL()); }

std::string PallisAppInfo::versionOf(const std::filesystem::path& bundle) {
  // Stays empty unless parsing succeeds and yields an object, so each failure ends in "dev (0)".
  JSONValue::Object info;
  try {
    const std::filesystem::path file = platform::infoDictionaryFile(bundle);
    // With an error code, a failed lookup doesn't throw and counts as a missing file.
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
      const JSONValue value = JSONValue::parse(platform::readWholeFile(file));
      if (const auto* object = value.asObject()) info = *object;
    }
  } catch (const std::exception&) {
    // An unreadable or broken dictionary counts as none.
  }
  // Each part falls back on its own: a short version "1.2" beside a build stored as the number 12
  // gives "1.2 (0)".
  return stringOr(info, "CFBundleShortVersionString", "dev") + " (" + stringOr(info, "CFBundleVersion", "0") +
         ")";
}

QUrl PallisAppInfo::problemReportURL() const {
  return problemReportURL(version(), pallisOperatingSystem(), pallisIsVietnamese());
}

QUrl PallisAppInfo::problemReportURL(const std::string& version, const std::string& operatingSystem,
                                     bool vietnamese) const {
  auto L = [vietnamese](std::string_view english, std::string_view vi) {
    return pallisResolve(english, vi, vietnamese);
  };
  const std::string subject = appName + " " + version + " — " + L("problem report", "báo lỗi");
  const std::string body = L("What happened?\n\n\nWhat did you expect?\n\n\n",
                             "Chuyện gì đã xảy ra?\n\n\nBạn mong app làm gì?\n\n\n") +
                           "—\n" + appName + " " + version + " · " + operatingSystem + " · " + kProcessor +
                           "\n" +
                           L("Tip: attach the log file (Settings › About › Show Logs in File Manager).",
                             "Mẹo: đính kèm file log (Cài đặt › Giới thiệu › Mở thư mục log).");
  // Every part is encoded whole, so the link always forms and nothing in an address, a subject or a
  // body can open another query item.
  return QUrl::fromEncoded(
      "mailto:" + encoded(supportEmail, "@") + "?subject=" + encoded(subject) + "&body=" + encoded(body),
      QUrl::StrictMode);
}

std::string pallisOperatingSystem() {
  std::string text = platform::operatingSystemName();
  const std::string kernel = platform::kernelRelease();
  // Without a kernel release the name stands alone, with no dangling ", Linux ".
  if (!kernel.empty()) text += ", Linux " + kernel;
  return text;
}

}  // namespace solvane
