// Test support for the menus: their entries as the user sees them, and an entry or submenu by title.
#ifndef SOLVANE_APP_TESTS_TRAY_MENU_ENTRIES_H_
#define SOLVANE_APP_TESTS_TRAY_MENU_ENTRIES_H_

#include <QAction>
#include <QMenu>
#include <ostream>
#include <string>
#include <vector>

namespace solvane::test_support {

// One menu entry as the user sees it.
struct Entry {
  std::string title;
  std::string symbol;
  bool enabled;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.title << ", " << e.symbol << ", " << e.enabled << "}";
}

inline std::vector<Entry> entries(const QMenu& menu) {
  std::vector<Entry> out;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      out.push_back({"---", "", false});
      continue;
    }
    out.push_back({action->text().toStdString(), action->property("symbol").toString().toStdString(),
                   action->isEnabled()});
  }
  return out;
}

inline QAction* find(const QMenu& menu, const std::string& title) {
  for (QAction* action : menu.actions()) {
    if (action->text().toStdString() == title) return action;
  }
  return nullptr;
}

inline QMenu* submenu(const QMenu& menu, const std::string& title) {
  QAction* action = find(menu, title);
  return action ? action->menu() : nullptr;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_APP_TESTS_TRAY_MENU_ENTRIES_H_
