// AboutView: the settings window's About tab. It shows who and what the app is (icon, name, maker,
// version), its privacy summary, and the support and legal entries: a prepared problem report by
// mail, the log file in the file manager, the website, the support address, the terms page and the
// open-source licences. Everything product-specific comes from the PallisAppInfo record; links open
// with the desktop's default handler. There are no update controls: the update model is never
// available on Linux. GUI thread only.
#ifndef SOLVANE_INTERFACE_ABOUT_VIEW_H_
#define SOLVANE_INTERFACE_ABOUT_VIEW_H_

#include <QWidget>
#include <string>
#include <vector>

#include "interface/pallis_app_info.h"
#include "interface/pallis_desktop.h"

class QToolButton;

namespace solvane {

class AboutView : public QWidget {
 public:
  AboutView(PallisAppInfo info, PallisDesktop desktop, QWidget* parent = nullptr);

  // The collapsed "Open-source licenses" group: its toggle and the lines it shows when open.
  QToolButton* licensesToggle() const { return licensesToggle_; }
  QWidget* licenses() const { return licenses_; }

 private:
  std::string L(std::string_view english, std::string_view vietnamese,
                const std::vector<std::string>& args = {}) const;
  QWidget* link(const std::string& objectName, const std::string& title, const QUrl& url);

  PallisAppInfo info_;
  PallisDesktop desktop_;
  QToolButton* licensesToggle_;
  QWidget* licenses_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_ABOUT_VIEW_H_
