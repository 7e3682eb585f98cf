/*
 * Plays the host's network connection for tests: the TYKO_Comm_PL_Conn functions answer from
 * scripted handlers or over a loopback socket. Opening looks for a handler by URL prefix and turns
 * to a socket only when there is none, so a handler must be registered before the open it should
 * serve. Sending records the request and runs the handler at once; receiving then hands out its
 * reply piece by piece. Handlers, planned failures and counters are shared by all connections
 * through one global, while each context holds at most one connection and reports to its observer.
 */
#include "test_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "test_platform.h"
#include "test_socket.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

namespace tyko::test {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr size_t kReadAheadSize = 100 * 1024;

struct Service {
  std::vector<std::pair<std::string, Handler>> handlers;
  bool realSockets = false;
  int opensToFail = 0;
  TYKO_Error openFailure = TYKO_ERR_OK;
  TYKO_Error faultCode = TYKO_ERR_COMMS_NON_FATAL;
  std::vector<Request> requests;
  int openAttempts = 0;
  int openConnections = 0;
  int32_t lastId = 0;
};

Service gService;
// One assignment restores every default, so a field added to Service needs no reset code of its
// own.
const OnPlatformReset kReset([] { gService = {}; });

// One open connection: scripted when it has a handler, otherwise a socket.
class Connection {
 public:
  Connection(Request inRequest, Handler inHandler, int inSocket)
      : request_(std::move(inRequest)), handler_(std::move(inHandler)), socket_(inSocket) {
    ++gService.openConnections;
  }
  // A copy would close the same socket twice, count one connection too few, and leave `unread_`
  // pointing into the other object's buffer.
  Connection(const Connection&) = delete;
  ~Connection() {
    if (socket_ >= 0) close(socket_);
    --gService.openConnections;
  }

  TYKO_Error send(std::string_view inBytes) {
    request_.text = inBytes;
    // Recorded before anything can fail, so a request whose sending breaks off is listed too. Each
    // call adds one entry, with only the bytes of that call as its text.
    gService.requests.push_back(request_);
    if (handler_) {
      reply_ = handler_(request_);
      return reply_.sendError;
    }
    // The kernel may take only part of the bytes, so the rest is offered again. Without
    // MSG_NOSIGNAL, a peer that has closed would end the test process with SIGPIPE.
    while (!inBytes.empty()) {
      const ssize_t sent = ::send(socket_, inBytes.data(), inBytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return TYKO_ERR_COMMS_NON_FATAL;
      inBytes.remove_prefix(sent);
    }
    return TYKO_ERR_OK;
  }

  // The count of bytes; when that is 0, `outEnd` says why.
  size_t receive(char* outBuffer, size_t inSize, TYKO_Error& outEnd) {
    return handler_ ? readScript(outBuffer, inSize, outEnd) : readSocket(outBuffer, inSize, outEnd);
  }

 private:
  // Reads ahead, as a host should: a download asks for only 5 KiB at a time.
  size_t readSocket(char* outBuffer, size_t inSize, TYKO_Error& outEnd) {
    // `unread_` points into `readAhead_`, so the buffer is refilled only once it is used up.
    // `outEnd` changes only here: TYKO_ERR_OK when the peer closed in an orderly way, an error
    // when recv failed.
    if (unread_.empty()) {
      readAhead_.resize(kReadAheadSize);
      const ssize_t count = recv(socket_, readAhead_.data(), readAhead_.size(), 0);
      outEnd = count < 0 ? TYKO_ERR_COMMS_NON_FATAL : TYKO_ERR_OK;
      unread_ = {readAhead_.data(), static_cast<size_t>(std::max<ssize_t>(count, 0))};
    }
    const size_t count = unread_.copy(outBuffer, inSize);
    unread_.remove_prefix(count);
    return count;
  }

  // Serves one read from the reply. `beforeRead` runs first and gets the number of bytes delivered
  // so far, 0 on the first read. When the bytes are used up, `more` supplies the next batch; an
  // empty batch ends the reply.
  size_t readScript(char* outBuffer, size_t inSize, TYKO_Error& outEnd) {
    if (reply_.beforeRead) reply_.beforeRead(total_);
    if (position_ == reply_.bytes.size() && reply_.more) {
      reply_.bytes = reply_.more();
      position_ = 0;
    }
    // The last entry of `reads` holds for all later reads: {5, 1} allows 5 bytes, then 1 byte each
    // time. The caller's buffer size stays the upper limit.
    if (!reply_.reads.empty()) inSize = std::min(inSize, reply_.reads[std::min(reads_++, reply_.reads.size() - 1)]);
    const size_t count = reply_.bytes.copy(outBuffer, inSize, position_);
    position_ += count;
    total_ += count;
    // Set on every read, but it counts only once a read yields no bytes.
    outEnd = reply_.end;
    return count;
  }

  Request request_;
  Handler handler_;
  int socket_;
  std::string readAhead_;
  std::string_view unread_;
  Reply reply_;
  size_t position_ = 0;
  size_t total_ = 0;
  size_t reads_ = 0;
};

TYKO_Error injectedFault() { return connectionFaults().nextCallFails() ? gService.faultCode : TYKO_ERR_OK; }

Handler handlerFor(std::string_view inUrl) {
  // Searched from the newest entry back, so a test can override an earlier handler by registering
  // the same or a shorter prefix later.
  for (auto entry = gService.handlers.rbegin(); entry != gService.handlers.rend(); ++entry) {
    if (inUrl.starts_with(entry->first)) return entry->second;
  }
  return nullptr;
}

int connectTo(const std::string& inAddress) {
  constexpr std::string_view kHost = "127.0.0.1:";
  const size_t host = inAddress.find(kHost);
  if (!gService.realSockets || host == std::string::npos) return -1;
  return connectToLoopback(static_cast<uint16_t>(std::atoi(inAddress.c_str() + host + kHost.size())));
}

TYKO_Error open(std::optional<Connection>& outConnection, const std::string& inUrl, const std::string& inProxy) {
  // A planned failure comes before the search for a handler, so it hits scripted and real
  // connections alike, and each one is used up by a single open.
  if (gService.opensToFail > 0) {
    --gService.opensToFail;
    return gService.openFailure;
  }
  const Handler handler = handlerFor(inUrl);
  // A handler is chosen by the URL even when a proxy is set; only a real socket goes to the proxy
  // in place of the URL's host.
  const int socket = handler ? -1 : connectTo(inProxy.empty() ? inUrl : inProxy);
  if (!handler && socket < 0) return TYKO_ERR_COMMS_NON_FATAL;
  outConnection.emplace(Request{inUrl, inProxy}, handler, socket);
  return TYKO_ERR_OK;
}

int32_t nextId() {
  // Steps over the value that marks a failed open, so that a working connection can't be taken for
  // one.
  if (++gService.lastId == TYKO_CONN_ID_FAILED) ++gService.lastId;
  return gService.lastId;
}

// `inFields` is inserted as it is, so each field in it must end with "\r\n"; otherwise the next
// header line would run into it.
std::string statusAndFields(int inStatus, std::string_view inFields) {
  return "HTTP/1.1 " + std::to_string(inStatus) + " Status\r\n" + std::string(inFields);
}

}  // namespace

std::string Request::method() const { return text.substr(0, text.find(' ')); }

std::string Request::target() const {
  // For "GET /a HTTP/1.1" the target starts at 4 and the next space is at 6, which leaves "/a".
  const size_t start = text.find(' ') + 1;
  return text.substr(start, text.find(' ', start) - start);
}

// The blank line belongs to the header, so body() starts right behind it and even the last field
// has a line end for field() to find.
std::string Request::header() const { return text.substr(0, text.find(kHeaderEnd) + kHeaderEnd.size()); }

std::string Request::body() const { return text.substr(header().size()); }

std::optional<std::string> Request::field(std::string_view inName) const {
  // The leading line break ties the name to the start of a line: "Length" doesn't match
  // "Content-Length:", and the request line is left out.
  const std::string all = header(), start = "\r\n" + std::string(inName) + ":";
  const size_t line = findIgnoreCase(all, start);
  if (line == std::string::npos) return std::nullopt;
  const size_t value = line + start.size();
  return std::string(trimBlanks(all.substr(value, all.find("\r\n", value) - value)));
}

Reply Reply::splitInto(std::vector<size_t> inReads) const {
  Reply reply = *this;
  reply.reads = std::move(inReads);
  return reply;
}

Reply Reply::cutAfter(size_t inCount, TYKO_Error inEnd) const {
  Reply reply = *this;
  // Without the minimum, a count beyond the end would make resize() pad the reply with zero bytes.
  reply.bytes.resize(std::min(inCount, bytes.size()));
  reply.end = inEnd;
  return reply;
}

Reply httpReply(std::string_view inBody, std::string_view inFields, int inStatus) {
  return {statusAndFields(inStatus, inFields) + "Content-Length: " + std::to_string(inBody.size()) + "\r\n\r\n" +
          std::string(inBody)};
}

Reply chunkedReply(std::string_view inBody, size_t inChunkSize, std::string_view inFields, int inStatus) {
  std::string bytes = statusAndFields(inStatus, inFields) + "Transfer-Encoding: chunked\r\n\r\n";
  // "hello" in chunks of 3 becomes "3\r\nhel\r\n2\r\nlo\r\n" before the closing zero chunk. The
  // size is written in hexadecimal, and `inChunkSize` must be above 0 for the loop to advance.
  for (size_t start = 0; start < inBody.size(); start += inChunkSize) {
    const std::string_view chunk = inBody.substr(start, inChunkSize);
    char sizeLine[24];
    std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", chunk.size());
    bytes.append(sizeLine).append(chunk).append("\r\n");
  }
  return {bytes + "0\r\n\r\n"};
}

void serve(std::string inUrlPrefix, Handler inHandler) {
  // Every connection shares the one handler, with whatever state it holds.
  auto shared = std::make_shared<Handler>(std::move(inHandler));
  gService.handlers.emplace_back(std::move(inUrlPrefix),
                                 [shared](const Request& inRequest) { return (*shared)(inRequest); });
}

void serveInOrder(std::string inUrlPrefix, std::vector<Reply> inReplies) {
  // `next` counts requests over all connections under the prefix. Once the list is used up,
  // further requests get an empty Reply.
  serve(std::move(inUrlPrefix), [replies = std::move(inReplies), next = size_t{0}](const Request&) mutable {
    return next < replies.size() ? replies[next++] : Reply{};
  });
}

void useRealSockets() { gService.realSockets = true; }

void failOpens(int inCount, TYKO_Error inCode) {
  gService.opensToFail = inCount;
  gService.openFailure = inCode;
}

TYKO_Error& connectionFaultCode() { return gService.faultCode; }
const std::vector<Request>& sentRequests() { return gService.requests; }
int openAttempts() { return gService.openAttempts; }
int openConnections() { return gService.openConnections; }

}  // namespace tyko::test

using namespace tyko::test;

// It lives on the engine's heap, so that one that is never ended counts as a leak.
struct TYKO_Comm_PL_ConnContext {
  TYKO_Comm_PL_ConnObserver observer;
  std::string proxy;
  std::optional<Connection> connection;

  // Lack of memory goes straight back to the caller, without telling the observer. For other codes
  // the observer's answer becomes the result.
  TYKO_Error fail(int32_t inConnId, TYKO_Error inError) const {
    return inError == TYKO_ERR_NO_MEMORY ? inError : observer.notifyCommBrokenEx(observer.context, inConnId, inError);
  }
};

TYKO_Error TYKO_Comm_PL_Conn_init(TYKO_Comm_PL_ConnContext** outContext, const TYKO_Comm_PL_ConnObserver* inObserver,
                                  const TYKO_Comm_PL_ConnParams* inParams) {
  auto context = tyko::make<TYKO_Comm_PL_ConnContext>(*inObserver, tyko::orEmpty(inParams->proxy));
  if (!context) return TYKO_ERR_NO_MEMORY;
  *outContext = context.release();
  // The context is handed over before the fault is drawn, so a caller that gets an error here
  // still holds it and can end it.
  return injectedFault();
}

TYKO_Error TYKO_Comm_PL_Conn_open(TYKO_Comm_PL_ConnContext* ioContext, int32_t* outConnId, const char* inUrl) {
  ++gService.openAttempts;
  // Drops the previous connection first, so after a failed open the context has none, and send and
  // receive report TYKO_ERR_COMMS_FATAL.
  ioContext->connection.reset();
  TYKO_Error error = injectedFault();
  if (error == TYKO_ERR_OK) error = open(ioContext->connection, inUrl, ioContext->proxy);
  if (error != TYKO_ERR_OK) {
    *outConnId = error == TYKO_ERR_NO_MEMORY ? TYKO_CONN_ID_NONE : TYKO_CONN_ID_FAILED;
    return ioContext->fail(*outConnId, error);
  }
  *outConnId = nextId();
  return ioContext->observer.notifyCommOpen(ioContext->observer.context, *outConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_send(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, const void* inData,
                                  uint32_t inDataLen) {
  // Without a connection no fault is drawn, so such a call doesn't use up an injected one.
  TYKO_Error error = ioContext->connection ? injectedFault() : TYKO_ERR_COMMS_FATAL;
  if (error == TYKO_ERR_OK) error = ioContext->connection->send({static_cast<const char*>(inData), inDataLen});
  if (error != TYKO_ERR_OK) return ioContext->fail(inConnId, error);
  return ioContext->observer.notifyTransport(ioContext->observer.context, inConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_receive(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, int32_t* outDataLen) {
  TYKO_Error error = ioContext->connection ? injectedFault() : TYKO_ERR_COMMS_FATAL;
  const size_t count =
      error == TYKO_ERR_OK ? ioContext->connection->receive(static_cast<char*>(outBuffer), inBufSize, error) : 0;
  *outDataLen = count > 0 ? static_cast<int32_t>(count) : -1;
  // The count decides, not `error`: an orderly end also arrives here and is reported as a broken
  // connection with TYKO_ERR_OK.
  if (count == 0) return ioContext->fail(inConnId, error);
  return ioContext->observer.notifyTransport(ioContext->observer.context, inConnId);
}

// The context outlives this call and can be opened again.
void TYKO_Comm_PL_Conn_close(TYKO_Comm_PL_ConnContext* ioContext, int32_t) { ioContext->connection.reset(); }

TYKO_Error TYKO_Comm_PL_Conn_term(TYKO_Comm_PL_ConnContext* inContext) {
  // Destroying the context also closes a connection that is still open.
  tyko::destroy(inContext);
  return TYKO_ERR_OK;
}
