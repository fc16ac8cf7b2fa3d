// The live view of the system that the stop rules read: the running applications, the process-alive
// test, the download watch, the AI-agent watcher and the battery floor. The app builds its engine
// with this record; tests hand the engine records of their own.
#ifndef SOLVANE_ENGINE_LIVE_OBSERVATIONS_H_
#define SOLVANE_ENGINE_LIVE_OBSERVATIONS_H_

#include "engine/keep_awake.h"

namespace solvane {

// A new record on each call; its operations capture nothing and read the system afresh each time.
Observations liveObservations();

}  // namespace solvane

#endif  // SOLVANE_ENGINE_LIVE_OBSERVATIONS_H_
