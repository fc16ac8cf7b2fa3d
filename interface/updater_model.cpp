/*
 * Ignores the value written but emits changed() each time, even when nothing differs.
 */
#include "interface/updater_model.h"

namespace solvane {

UpdaterModel::UpdaterModel(QObject* parent) : QObject(parent) {}

void UpdaterModel::setAutomaticallyChecks(bool) { emit changed(); }

void UpdaterModel::checkForUpdates() {}

}  // namespace solvane
