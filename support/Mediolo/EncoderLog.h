#pragma once

// The encoder libraries' own messages (FFmpeg's, and through it the H.264
// encoder's statistics) go to Palvo's log at detail level, never to
// standard error.

namespace mediolo {

// Installs the route once per process; any thread.
void RouteEncoderMessagesToLog();

}  // namespace mediolo
