// PallisAppInfo: what the interface kit knows of the host application. The settings window, its AI
// tab and its About tab read every product name, address and text from this one record, so the kit
// itself names no product. The app builds one at start-up (AppInfo::pallis) and hands it to the
// settings window. Besides its fields it derives two values on every read: the running app's
// version text and the mail link of a problem report.
#ifndef SOLVANE_INTERFACE_PALLIS_APP_INFO_H_
#define SOLVANE_INTERFACE_PALLIS_APP_INFO_H_

#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/pallis_text.h"

namespace solvane {

struct PallisAppInfo {
  std::string appName;        // shown to users
  std::string cliName;        // the command-line tool's file name in the bundle's programs folder
  std::string mcpServerName;  // the tool's name in AI clients' configuration
  std::string appID;          // the bundle identifier; names the log's folder
  QUrl privacyURL;
  QUrl websiteURL;
  std::string supportEmail;  // a bare address, no scheme
  std::string privacySummary;
  QUrl termsURL;
  std::vector<std::string> acknowledgements;  // one line per open-source component

  // Without a terms address the terms page is "/terms.html" at the website's root. The components
  // the kit and its host link are credited ahead of the given lines.
  PallisAppInfo(std::string appName, std::string cliName, std::string mcpServerName, std::string appID,
                QUrl privacyURL, QUrl websiteURL, std::string supportEmail, std::string privacySummary,
                std::optional<QUrl> termsURL, std::vector<std::string> acknowledgements);

  // "1.0.0 (12)" from the main bundle's info dictionary, read on every call.
  std::string version() const;
  // The info dictionary's short version and build number; "dev" and "0" stand in for what is
  // missing or not a string, so a program outside a bundle reads "dev (0)".
  static std::string versionOf(const std::filesystem::path& bundle);

  // A mailto link to the support address whose subject and body name the app, its version and this
  // system, in the process's language.
  QUrl problemReportURL() const;
  QUrl problemReportURL(const std::string& version, const std::string& operatingSystem,
                        bool vietnamese) const;

  // "<component> — <licence> © <holder>" for each open-source component linked into the programs.
  static const std::vector<std::string>& componentAcknowledgements();
};

// This system as a problem report names it: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
std::string pallisOperatingSystem();

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_PALLIS_APP_INFO_H_
