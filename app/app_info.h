// AppInfo: the application-information record this app hands to the interface kit's settings
// window: its names, the tool's name in the bundle, the MCP server name, the identifier, the
// privacy, website and support addresses and the privacy summary. The addresses are fixed at
// configure time (SOLVANE_WEBSITE_URL, SOLVANE_PRIVACY_URL, SOLVANE_SUPPORT_EMAIL), so a packager
// can point them at their own pages.
#ifndef SOLVANE_APP_APP_INFO_H_
#define SOLVANE_APP_APP_INFO_H_

#include <QString>

#include "app/app_language.h"
#include "interface/pallis_app_info.h"

namespace solvane::AppInfo {

// The product's name (VelkInfo::appName) for Qt: window titles, the application name.
QString name();

// Built on first use, in the process's language, and never changed.
const PallisAppInfo& pallis();

// The record with its texts in the given language.
PallisAppInfo make(const AppLanguage& language);

}  // namespace solvane::AppInfo

#endif  // SOLVANE_APP_APP_INFO_H_
