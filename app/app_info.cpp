#include "app/app_info.h"

#include "engine/velk_info.h"

namespace solvane::AppInfo {

namespace {

std::string text(std::string_view value) { return std::string(value); }

}  // namespace

PallisAppInfo make(const AppLanguage& L) {
  return PallisAppInfo(
      text(VelkInfo::appName), "solvane", text(VelkInfo::serverName), text(VelkInfo::appID),
      QUrl(QStringLiteral(SOLVANE_PRIVACY_URL)), QUrl(QStringLiteral(SOLVANE_WEBSITE_URL)),
      SOLVANE_SUPPORT_EMAIL,
      // There is no update check on Linux, so the one reason to go online never comes up.
      L("Solvane collects no data. It goes online only to look for updates, and only when you allow it; this "
        "build has no update check, so it never goes online.",
        "Solvane không thu thập dữ liệu. App chỉ lên mạng để tìm bản cập nhật, và chỉ khi bạn cho phép; "
        "bản này không có kiểm tra cập nhật nên không bao giờ lên mạng."),
      std::nullopt, {});
}

QString name() { return QString::fromUtf8(VelkInfo::appName.data(), VelkInfo::appName.size()); }

const PallisAppInfo& pallis() {
  static const PallisAppInfo info = make(AppLanguage::process());
  return info;
}

}  // namespace solvane::AppInfo
