// KeptBusConnections: while one lives, the one-off bus calls of platform/ (the inhibitor list, the
// session signal) share one connection to each bus, opened on the first call that needs it and kept
// until the last keeper ends, instead of each call opening its own (a handshake, on a thread of its
// own). A kept connection the bus has dropped is opened anew by the next call. For a caller that makes
// many such calls in a row, as an MCP session does; everyone else opens per call, as before.
//
// No D-Bus type shows here, and making one connects to nothing, so a program may keep connections it
// ends up never using.
#ifndef SOLVANE_PLATFORM_KEPT_BUS_CONNECTIONS_H_
#define SOLVANE_PLATFORM_KEPT_BUS_CONNECTIONS_H_

namespace solvane::platform {

class KeptBusConnections {
 public:
  KeptBusConnections();
  // The last keeper closes the connections.
  ~KeptBusConnections();
  KeptBusConnections(const KeptBusConnections&) = delete;
  KeptBusConnections& operator=(const KeptBusConnections&) = delete;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_KEPT_BUS_CONNECTIONS_H_
