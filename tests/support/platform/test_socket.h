// TCP on the loopback interface.
#pragma once

#include <cstdint>

namespace tyko::test {

// A connected socket, or -1. A send or receive on it gives up when the peer is silent for a minute.
int connectToLoopback(uint16_t inPort);

// A port that nothing listened on a moment ago.
uint16_t freeLoopbackPort();

}  // namespace tyko::test
