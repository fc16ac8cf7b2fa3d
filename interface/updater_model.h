// UpdaterModel: the settings window's view of software updates, one per process, created the first
// time the settings window is built and kept until the app ends. The About tab shows update controls
// only while it is available. Linux has no software-update framework for the app to link, so here
// it is never available: no check can start, the automatic-check setting reads off, and checking
// does nothing. Writing the setting still tells the views to read it again. GUI thread only.
#ifndef SOLVANE_INTERFACE_UPDATER_MODEL_H_
#define SOLVANE_INTERFACE_UPDATER_MODEL_H_

#include <QObject>

namespace solvane {

class UpdaterModel : public QObject {
  Q_OBJECT

 public:
  explicit UpdaterModel(QObject* parent = nullptr);

  bool isAvailable() const { return false; }
  bool canCheckForUpdates() const { return false; }
  bool automaticallyChecks() const { return false; }
  // Stores nothing without a framework; the views are told to look again all the same.
  void setAutomaticallyChecks(bool on);
  void checkForUpdates();

 signals:
  void changed();
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_UPDATER_MODEL_H_
