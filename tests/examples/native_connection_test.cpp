// The native example's connections keep the bounds that the integration guide asks of a host's service.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tyko/platform_connection.h"

namespace {

// What the service told its observer last.
struct Seen {
  bool isBroken = false;
  TYKO_Error broken = TYKO_ERR_OK;
};

TYKO_Error opened(void*, int32_t) { return TYKO_ERR_OK; }
TYKO_Error moved(void*, int32_t) { return TYKO_ERR_OK; }
TYKO_Error brokenOld(void*, int32_t, bool) { return TYKO_ERR_OK; }
TYKO_Error broke(void* ioSeen, int32_t, TYKO_Error inError) {
  *static_cast<Seen*>(ioSeen) = {true, inError};
  return TYKO_ERR_OK;
}

// Accepts one connection on loopback and writes `burst` bytes to it at once, then `count` bytes in pieces of `piece`,
// `gap` apart, then closes.
class Dripper {
 public:
  Dripper(size_t inBurst, size_t inCount, size_t inPiece, std::chrono::milliseconds inGap) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(listener_, 1), 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, inBurst, inCount, inPiece, inGap] {
      const int peer = accept(listener_, nullptr, nullptr);
      const std::vector<char> burst(inBurst, 'x');
      const bool isBurstSent = peer >= 0 && send(peer, burst.data(), burst.size(), MSG_NOSIGNAL) >= 0;
      const std::vector<char> bytes(inPiece, 'x');
      // A peer that has given up makes the send fail, which ends the drip.
      for (size_t sent = 0; isBurstSent && sent < inCount; sent += inPiece) {
        if (send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(inGap);
      }
      if (peer >= 0) close(peer);
    });
  }
  ~Dripper() {
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(NativeConnectionTest, EndsAPeerThatBreaksItsPaceAndTakesOneThatKeepsIt) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    int32_t pace;
    int32_t idleMillis;
    size_t burst, count, piece;
    milliseconds gap;
    TYKO_Error end;
    milliseconds within;  // from the open to the end; 0 for any time
  } cases[] = {
      // 600 bytes 20 ms apart: twelve seconds, much more than the four idle time-outs of a second that an exchange
      // has. Six of them leave room for a loaded machine, and a bound of eight would not fit.
      {"exchange that drips", TYKO_CONN_PACE_EXCHANGE, 1000, 0, 600, 1, milliseconds(20), TYKO_ERR_COMMS_NON_FATAL,
       milliseconds(6 * 1000)},
      // 50 bytes a second, below the least rate over each window of 200 ms.
      {"transfer below the least rate", TYKO_CONN_PACE_TRANSFER, 100, 0, 200, 1, milliseconds(20),
       TYKO_ERR_COMMS_NON_FATAL, milliseconds(0)},
      // A quarter of a megabyte keeps the average from the open above the least rate for minutes, but the drip's
      // window of a second falls below it; the drip ends after six.
      {"transfer that bursts, then drips", TYKO_CONN_PACE_TRANSFER, 500, 256 * 1024, 300, 1, milliseconds(20),
       TYKO_ERR_COMMS_NON_FATAL, milliseconds(0)},
      // Far above it, with an idle time-out that no pause of a loaded machine reaches.
      {"transfer that keeps the rate", TYKO_CONN_PACE_TRANSFER, 5000, 0, 256 * 1024, 16 * 1024, milliseconds(1),
       TYKO_ERR_OK, milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Dripper server(c.burst, c.count, c.piece, c.gap);
    Seen seen;
    const TYKO_Comm_PL_ConnObserver observer{&seen, opened, moved, brokenOld, broke};
    TYKO_Comm_PL_ConnParams params{};
    params.connTimeoutMS = c.idleMillis;
    params.pace = c.pace;
    TYKO_Comm_PL_ConnContext* context = nullptr;
    ASSERT_EQ(TYKO_Comm_PL_Conn_init(&context, &observer, &params), TYKO_ERR_OK);
    int32_t id = TYKO_CONN_ID_FAILED;
    ASSERT_EQ(TYKO_Comm_PL_Conn_open(context, &id, server.url().c_str()), TYKO_ERR_OK);
    ASSERT_FALSE(seen.isBroken);
    const auto openedAt = std::chrono::steady_clock::now();
    size_t received = 0;
    char buffer[4096];
    while (!seen.isBroken) {
      int32_t length = -1;
      TYKO_Comm_PL_Conn_receive(context, id, buffer, sizeof buffer, &length);
      if (length > 0) received += static_cast<size_t>(length);
    }
    EXPECT_EQ(seen.broken, c.end);
    if (c.within.count() > 0) {
      EXPECT_LT(std::chrono::steady_clock::now() - openedAt, c.within);
    }
    if (c.end == TYKO_ERR_OK) {
      EXPECT_EQ(received, c.burst + c.count);
    }
    TYKO_Comm_PL_Conn_term(context);
  }
}

}  // namespace
