/* Raw connections: a platform service. The engine opens no socket itself; sockets, TLS and the way to a proxy are the
 * host's work. The shared library calls its Java host; a native host that links the static library defines these
 * functions itself.
 *
 * They are called on the host thread, inside TYKO_run, and they block. Open, send and receive each report their
 * outcome to exactly one slot of the observer before they return, and return what that slot returned. Only when the
 * service cannot even try (TYKO_ERR_NO_MEMORY) does it return a code of its own and call no slot. */
#ifndef TYKO_PLATFORM_CONNECTION_H_
#define TYKO_PLATFORM_CONNECTION_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* An id only labels a connection's events. Each open needs a new one, as from a counter: events of a closed connection
 * may still be queued, and their id is all that tells them from those of the next. */
#define TYKO_CONN_ID_NONE (-1)
#define TYKO_CONN_ID_FAILED 999 /* the id of an open that failed */

typedef struct TYKO_Comm_PL_ConnObserver {
  void* context; /* the first argument of every slot */

  /* The connection is open. */
  TYKO_Error (*notifyCommOpen)(void* inContext, int32_t inConnId);

  /* A send is done, or a receive has stored its bytes and their count. */
  TYKO_Error (*notifyTransport)(void* inContext, int32_t inConnId);

  /* The connection broke. For a service that has no code to give; one that has calls the next slot instead. */
  TYKO_Error (*notifyCommBroken)(void* inContext, int32_t inConnId, bool inIsFatal);

  /* The call failed with that code, which is 0 when the peer has closed the connection in an orderly way. The engine
   * tries again after TYKO_ERR_COMMS_NON_FATAL. */
  TYKO_Error (*notifyCommBrokenEx)(void* inContext, int32_t inConnId, TYKO_Error inError);
} TYKO_Comm_PL_ConnObserver;

/* What bounds a connection's time besides the idle time-out, which bounds each wait: connecting, the TLS handshake,
 * and every send and receive. The service ends a connection that overruns either with TYKO_ERR_COMMS_NON_FATAL. */
typedef enum TYKO_Comm_PL_ConnPace {
  /* A body of any size: the open, connecting, a proxy's tunnel and the TLS handshake, within four idle time-outs, as
   * an exchange's; then, over each window of twice the idle time-out, at least TYKO_CONN_LEAST_BYTES_PER_SECOND must
   * arrive on average. A download's connections. */
  TYKO_CONN_PACE_TRANSFER = 0,
  /* One request and its whole answer, each at most a DM message: all of it, from the open on and with a proxy's
   * tunnel and the TLS handshake, within four idle time-outs. A DM session's connections. */
  TYKO_CONN_PACE_EXCHANGE = 1
} TYKO_Comm_PL_ConnPace;

#define TYKO_CONN_LEAST_BYTES_PER_SECOND 1024

/* Any of the texts may be NULL. The engine writes the proxy's request form and credentials into its own requests; the
 * service needs them only to tunnel TLS. */
typedef struct TYKO_Comm_PL_ConnParams {
  const char* proxy;
  const char* userAgent;
  int32_t proxyAuthLevel;            /* 0 none, 1 Basic */
  const char* proxyUsernamePassword; /* base64 of user name, colon and password */
  int32_t connTimeoutMS;             /* the idle time-out in milliseconds; 0 leaves it to the service */
  int32_t pace;                      /* a TYKO_Comm_PL_ConnPace */
} TYKO_Comm_PL_ConnParams;

/* Defined by the service. It serves one connection at a time, for any number of rounds from open to close. A DM
 * session and a download each have their own. */
typedef struct TYKO_Comm_PL_ConnContext TYKO_Comm_PL_ConnContext;

/* Copies what it needs of the observer and the parameters. The caller ends a context that it was given with
 * TYKO_Comm_PL_Conn_term, also after a failure. */
TYKO_Error TYKO_Comm_PL_Conn_init(TYKO_Comm_PL_ConnContext** outContext, const TYKO_Comm_PL_ConnObserver* inObserver,
                                  const TYKO_Comm_PL_ConnParams* inParams);

/* Connects to the URL's host and port, or to the proxy; the URL may have a path. Calls notifyCommOpen with the new id,
 * or notifyCommBrokenEx with TYKO_CONN_ID_FAILED. `outConnId` is that same id, or TYKO_CONN_ID_NONE when no slot was
 * called. */
TYKO_Error TYKO_Comm_PL_Conn_open(TYKO_Comm_PL_ConnContext* ioContext, int32_t* outConnId, const char* inUrl);

/* Sends all the bytes, then calls notifyTransport; or calls notifyCommBrokenEx. */
TYKO_Error TYKO_Comm_PL_Conn_send(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, const void* inData,
                                  uint32_t inDataLen);

/* Waits for at least one byte, stores at most `inBufSize` and their count, then calls notifyTransport. When none came
 * it sets the count to -1 and calls notifyCommBrokenEx. */
TYKO_Error TYKO_Comm_PL_Conn_receive(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, int32_t* outDataLen);

/* Closes the context's connection, if it has one, whatever the id. Calls no slot. */
void TYKO_Comm_PL_Conn_close(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId);

/* Frees the context and a connection that is still open. Ignores NULL. Returns 0. */
TYKO_Error TYKO_Comm_PL_Conn_term(TYKO_Comm_PL_ConnContext* inContext);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_CONNECTION_H_ */
