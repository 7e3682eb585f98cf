/* Connections as blocking TCP sockets, to a host name or an IPv4 address. There is no TLS and no proxy, so an https URL
 * is refused.
 *
 * A peer must not hold the host: every wait (connecting, each send and each receive) takes at most the idle time-out,
 * the engine's or 30 s; the open of any connection, all its addresses tried, takes at most an exchange's time; and each
 * connection keeps the bound of its pace, which a peer that sends a byte now and then would otherwise escape. Either
 * ends the connection with TYKO_ERR_COMMS_NON_FATAL. */
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <tyko/platform_connection.h>
#include <unistd.h>

enum { kDefaultIdleMillis = 30000, kExchangeIdleTimes = 4, kWindowIdleTimes = 2 };

struct TYKO_Comm_PL_ConnContext {
  TYKO_Comm_PL_ConnObserver observer;
  int socket;
  int64_t idleMillis;
  int32_t pace;
  /* Of the current connection, in milliseconds of the monotonic clock: its open, and its current window's start. */
  int64_t openedAt, windowStart;
  int64_t windowBytes;
};

static int64_t nowMillis(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* How long the next wait may take: of an exchange, or of the open of any connection, what is left of its time; 0 once
 * that is none. */
static int64_t waitMillis(const TYKO_Comm_PL_ConnContext* inContext) {
  if (inContext->pace != TYKO_CONN_PACE_EXCHANGE && inContext->socket >= 0) return inContext->idleMillis;
  const int64_t left = kExchangeIdleTimes * inContext->idleMillis - (nowMillis() - inContext->openedAt);
  if (left <= 0) return 0;
  return left < inContext->idleMillis ? left : inContext->idleMillis;
}

static void setWait(int inSocket, int inOption, int64_t inMillis) {
  const struct timeval wait = {.tv_sec = inMillis / 1000, .tv_usec = (inMillis % 1000) * 1000};
  setsockopt(inSocket, SOL_SOCKET, inOption, &wait, sizeof wait);
}

/* Whether a transfer has brought its least rate over each window that has ended. */
static int keepsPace(TYKO_Comm_PL_ConnContext* ioContext, ssize_t inCount) {
  if (ioContext->pace != TYKO_CONN_PACE_TRANSFER) return 1;
  ioContext->windowBytes += inCount;
  const int64_t now = nowMillis(), elapsed = now - ioContext->windowStart;
  if (elapsed < kWindowIdleTimes * ioContext->idleMillis) return 1;
  if (ioContext->windowBytes * 1000 < (int64_t)TYKO_CONN_LEAST_BYTES_PER_SECOND * elapsed) return 0;
  ioContext->windowStart = now;
  ioContext->windowBytes = 0;
  return 1;
}

/* Connecting is bounded by the send time-out, and all the addresses together by the open's time. */
static int connectTo(const TYKO_Comm_PL_ConnContext* inContext, const char* inHost, const char* inPort) {
  const struct addrinfo hints = {.ai_socktype = SOCK_STREAM};
  struct addrinfo* addresses;
  if (getaddrinfo(inHost, inPort, &hints, &addresses) != 0) return -1;
  int result = -1;
  for (const struct addrinfo* address = addresses; address && result < 0; address = address->ai_next) {
    const int64_t wait = waitMillis(inContext);
    if (wait == 0) break;
    result = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (result < 0) continue;
    setWait(result, SO_SNDTIMEO, wait);
    if (connect(result, address->ai_addr, address->ai_addrlen) != 0) {
      close(result);
      result = -1;
    }
  }
  freeaddrinfo(addresses);
  return result;
}

static TYKO_Error broken(const TYKO_Comm_PL_ConnContext* inContext, int32_t inConnId, TYKO_Error inError) {
  return inContext->observer.notifyCommBrokenEx(inContext->observer.context, inConnId, inError);
}

TYKO_Error TYKO_Comm_PL_Conn_init(TYKO_Comm_PL_ConnContext** outContext, const TYKO_Comm_PL_ConnObserver* inObserver,
                                  const TYKO_Comm_PL_ConnParams* inParams) {
  *outContext = malloc(sizeof **outContext);
  if (!*outContext) return TYKO_ERR_NO_MEMORY;
  const int32_t idle = inParams->connTimeoutMS > 0 ? inParams->connTimeoutMS : kDefaultIdleMillis;
  **outContext =
      (TYKO_Comm_PL_ConnContext){.observer = *inObserver, .socket = -1, .idleMillis = idle, .pace = inParams->pace};
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Comm_PL_Conn_open(TYKO_Comm_PL_ConnContext* ioContext, int32_t* outConnId, const char* inUrl) {
  static int32_t lastId = TYKO_CONN_ID_FAILED;
  char host[256], port[6] = "80";
  *outConnId = TYKO_CONN_ID_FAILED;
  if (sscanf(inUrl, "http://%255[^:/?]:%5[0-9]", host, port) < 1) {
    return broken(ioContext, *outConnId, TYKO_ERR_COMMS_BAD_HOST);
  }
  ioContext->openedAt = nowMillis();
  ioContext->socket = connectTo(ioContext, host, port);
  if (ioContext->socket < 0) return broken(ioContext, *outConnId, TYKO_ERR_COMMS_NON_FATAL);
  ioContext->windowStart = nowMillis();
  ioContext->windowBytes = 0;
  *outConnId = ++lastId;
  return ioContext->observer.notifyCommOpen(ioContext->observer.context, *outConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_send(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, const void* inData,
                                  uint32_t inDataLen) {
  for (size_t sent = 0; sent < inDataLen;) {
    const int64_t wait = waitMillis(ioContext);
    if (wait == 0) return broken(ioContext, inConnId, TYKO_ERR_COMMS_NON_FATAL);
    setWait(ioContext->socket, SO_SNDTIMEO, wait);
    const ssize_t count = send(ioContext->socket, (const char*)inData + sent, inDataLen - sent, MSG_NOSIGNAL);
    if (count < 0) return broken(ioContext, inConnId, TYKO_ERR_COMMS_NON_FATAL);
    sent += (size_t)count;
  }
  return ioContext->observer.notifyTransport(ioContext->observer.context, inConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_receive(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, int32_t* outDataLen) {
  const int64_t wait = waitMillis(ioContext);
  if (wait > 0) setWait(ioContext->socket, SO_RCVTIMEO, wait);
  const ssize_t count = wait > 0 ? recv(ioContext->socket, outBuffer, inBufSize, 0) : -1;
  *outDataLen = count > 0 ? (int32_t)count : -1;
  if (count <= 0) return broken(ioContext, inConnId, count == 0 ? TYKO_ERR_OK : TYKO_ERR_COMMS_NON_FATAL);
  if (!keepsPace(ioContext, count)) {
    *outDataLen = -1;
    return broken(ioContext, inConnId, TYKO_ERR_COMMS_NON_FATAL);
  }
  return ioContext->observer.notifyTransport(ioContext->observer.context, inConnId);
}

void TYKO_Comm_PL_Conn_close(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId) {
  (void)inConnId;
  if (ioContext->socket >= 0) close(ioContext->socket);
  ioContext->socket = -1;
}

TYKO_Error TYKO_Comm_PL_Conn_term(TYKO_Comm_PL_ConnContext* inContext) {
  if (inContext) TYKO_Comm_PL_Conn_close(inContext, TYKO_CONN_ID_NONE);
  free(inContext);
  return TYKO_ERR_OK;
}
