/* Connections as blocking TCP sockets, to a host name or an IPv4 address. There is no TLS and no proxy, so an https URL
 * is refused. */
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <tyko/platform_connection.h>
#include <unistd.h>

static const struct timeval kTimeout = {.tv_sec = 30};

struct TYKO_Comm_PL_ConnContext {
  TYKO_Comm_PL_ConnObserver observer;
  int socket;
};

static int connectTo(const char* inHost, const char* inPort) {
  const struct addrinfo hints = {.ai_socktype = SOCK_STREAM};
  struct addrinfo* addresses;
  if (getaddrinfo(inHost, inPort, &hints, &addresses) != 0) return -1;
  int result = -1;
  for (const struct addrinfo* address = addresses; address && result < 0; address = address->ai_next) {
    result = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (result < 0) continue;
    setsockopt(result, SOL_SOCKET, SO_RCVTIMEO, &kTimeout, sizeof kTimeout);
    setsockopt(result, SOL_SOCKET, SO_SNDTIMEO, &kTimeout, sizeof kTimeout);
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
  (void)inParams;
  *outContext = malloc(sizeof **outContext);
  if (!*outContext) return TYKO_ERR_NO_MEMORY;
  **outContext = (TYKO_Comm_PL_ConnContext){*inObserver, -1};
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Comm_PL_Conn_open(TYKO_Comm_PL_ConnContext* ioContext, int32_t* outConnId, const char* inUrl) {
  static int32_t lastId = TYKO_CONN_ID_FAILED;
  char host[256], port[6] = "80";
  *outConnId = TYKO_CONN_ID_FAILED;
  if (sscanf(inUrl, "http://%255[^:/?]:%5[0-9]", host, port) < 1) {
    return broken(ioContext, *outConnId, TYKO_ERR_COMMS_BAD_HOST);
  }
  ioContext->socket = connectTo(host, port);
  if (ioContext->socket < 0) return broken(ioContext, *outConnId, TYKO_ERR_COMMS_NON_FATAL);
  *outConnId = ++lastId;
  return ioContext->observer.notifyCommOpen(ioContext->observer.context, *outConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_send(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, const void* inData,
                                  uint32_t inDataLen) {
  for (size_t sent = 0; sent < inDataLen;) {
    const ssize_t count = send(ioContext->socket, (const char*)inData + sent, inDataLen - sent, MSG_NOSIGNAL);
    if (count < 0) return broken(ioContext, inConnId, TYKO_ERR_COMMS_NON_FATAL);
    sent += (size_t)count;
  }
  return ioContext->observer.notifyTransport(ioContext->observer.context, inConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_receive(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, int32_t* outDataLen) {
  const ssize_t count = recv(ioContext->socket, outBuffer, inBufSize, 0);
  *outDataLen = count > 0 ? (int32_t)count : -1;
  if (count <= 0) return broken(ioContext, inConnId, count == 0 ? TYKO_ERR_OK : TYKO_ERR_COMMS_NON_FATAL);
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
