// The test platform's connection service. A connection is scripted when a handler serves its URL. Otherwise it is a
// real socket if useRealSockets() was called, and cannot be opened if not.
//
// Each init, open, send and receive counts in connectionFaults(), and fails with connectionFaultCode() when chosen.
// Set the service up and look at it while the engine is not running, or from the thread that runs it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tyko/platform_connection.h"

namespace tyko::test {

// What the engine sent on one connection.
struct Request {
  std::string url;    // as given to open: a DM session gives no path
  std::string proxy;  // as given to init
  std::string text;

  std::string method() const;
  std::string target() const;
  std::string header() const;  // with the empty line
  std::string body() const;

  // The value of a header field, without the blanks around it.
  std::optional<std::string> field(std::string_view inName) const;
};

// What a scripted peer answers, and how it arrives.
struct Reply {
  std::string bytes;

  // The most that each read brings; the last size repeats. Without any, a read brings all it has room for.
  std::vector<size_t> reads;

  // What a read reports once the bytes are used up: 0 is an orderly close.
  TYKO_Error end = TYKO_ERR_OK;

  // Not 0: the send fails with this code.
  TYKO_Error sendError = TYKO_ERR_OK;

  // Gives further bytes whenever they are used up, until it gives none: for a reply too large to hold.
  std::function<std::string()> more;

  // Called before each read with the count of bytes read so far: the place to cancel or stop in mid-reply.
  std::function<void(size_t)> beforeRead;

  Reply splitInto(std::vector<size_t> inReads) const;
  Reply cutAfter(size_t inCount, TYKO_Error inEnd = TYKO_ERR_OK) const;
};

// `inFields` are whole header lines, each ending in CR LF. The first adds Content-Length, the second cuts the body into
// chunks of `inChunkSize`.
Reply httpReply(std::string_view inBody, std::string_view inFields = "", int inStatus = 200);
Reply chunkedReply(std::string_view inBody, size_t inChunkSize, std::string_view inFields = "", int inStatus = 200);

// Answers each request on connections whose URL begins with the prefix. It is called inside the engine's send. Of the
// handlers that match, the one given last is taken.
using Handler = std::function<Reply(const Request&)>;
void serve(std::string inUrlPrefix, Handler inHandler);

// The same with a list of replies, one for each request. Requests beyond them meet a closed connection.
void serveInOrder(std::string inUrlPrefix, std::vector<Reply> inReplies);

// For "http://127.0.0.1:PORT" URLs and proxies.
void useRealSockets();

// The next opens fail with that code.
void failOpens(int inCount, TYKO_Error inCode = TYKO_ERR_COMMS_NON_FATAL);

// TYKO_ERR_COMMS_NON_FATAL unless set. TYKO_ERR_NO_MEMORY is returned without an event, as the contract has it.
TYKO_Error& connectionFaultCode();

// Since the last reset, in both forms: every request in the order sent, and the number of opens tried.
const std::vector<Request>& sentRequests();
int openAttempts();

// How many connections are open now.
int openConnections();

}  // namespace tyko::test
