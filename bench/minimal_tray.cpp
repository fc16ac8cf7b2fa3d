// The reference of the app benchmarks: the least a Qt 6 Widgets program does to show a tray icon with a
// menu and then idle. Its start to the icon's registration, its idle CPU and wake-ups and its memory are
// what the app's own are measured against. With --tick it also wakes every 5 seconds and does nothing: the
// floor of a program that ticks as the app does.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::darkGray);
  QSystemTrayIcon icon{QIcon(pixmap)};
  QMenu menu;
  menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
  icon.setContextMenu(&menu);
  icon.setToolTip(QStringLiteral("Minimal tray"));
  icon.show();
  QTimer tick;
  if (QCoreApplication::arguments().contains(QStringLiteral("--tick"))) {
    tick.setInterval(std::chrono::seconds(5));
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start();
  }
  return QApplication::exec();
}
