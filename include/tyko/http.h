/* The engine's HTTP/1.1 client, and the adapter through which a DM session uses it. A host needs neither to run the
 * engine. The client works over the connection service, one exchange at a time, and takes no lock.
 *
 * An exchange is open, send, receive, close. The observer hears each step before the call returns. */
#ifndef TYKO_HTTP_H_
#define TYKO_HTTP_H_

#include "tyko/config.h"
#include "tyko/platform_connection.h"

TYKO_BEGIN_DECLS

typedef struct TYKO_HTTP_Context TYKO_HTTP_Context;

/* The values of an "x-syncml-hmac" header. A request carries one when it has both username and mac; a NULL algorithm
 * then means MD5. A reply's values are as they were written, quotes included, and all NULL without such a header. */
typedef struct TYKO_HTTP_HMAC {
  const char* algorithm;
  const char* username;
  const char* mac;
} TYKO_HTTP_HMAC;

/* ---- The client ---- */

/* Copies the observer and what it needs of the parameters. The address type is only logged. After a failure
 * `outContext` is NULL: TYKO_ERR_INVALID_INPUT without an observer or for Basic authentication without credentials,
 * TYKO_ERR_NO_MEMORY, or the connection service's code. */
TYKO_API TYKO_Error TYKO_HTTP_init(TYKO_HTTP_Context** outContext, const char* inAddrType, uint32_t inMaxMsgSize,
                                   const TYKO_Comm_PL_ConnObserver* inObserver, const TYKO_CommParams* inParams);

/* Prepares the request for a body of `inMsgLength` bytes and connects. The method is "GET", "HEAD" or "POST";
 * `inHmac` may be NULL. The observer hears notifyCommOpen. A connection that could not be made is no failure of this
 * call: the id is TYKO_CONN_ID_FAILED and the observer hears notifyCommBrokenEx.
 *
 * Refused, without an event: TYKO_ERR_COMMS_BAD_HOST unless the URL begins with "http://" or "https://",
 * TYKO_ERR_BAD_URL for a blank or control byte in it, TYKO_ERR_INVALID_INPUT for CR or LF in a header value. */
TYKO_API TYKO_Error TYKO_HTTP_open(TYKO_HTTP_Context* ioContext, int32_t* outConnId, const char* inUrl,
                                   uint32_t inMsgLength, const char* inContentType, const TYKO_HTTP_HMAC* inHmac,
                                   const char* inMethod);

/* Sends the header and the body, which may be NULL. The observer hears notifyTransport or notifyCommBrokenEx. */
TYKO_API TYKO_Error TYKO_HTTP_send(TYKO_HTTP_Context* ioContext, int32_t inConnId, const void* inMsg,
                                   uint32_t inMsgLength);

/* Reads the whole reply and copies its body. `outHmac` may be NULL; its texts live until the exchange is closed. A 302
 * is followed with a GET, whose events carry the id of its own connection. Interim answers (1xx but 101) before the
 * reply are passed over, and count against its maximum size. The observer hears notifyTransport, or
 * notifyCommBrokenEx with the code that is returned; the length is then 0.
 *
 *   TYKO_ERR_BUFFER_OVERFLOW        the body does not fit the buffer, or announces more than the maximum size
 *   TYKO_ERR_AUTHENTICATION_FAILED  status 401 or 407
 *   TYKO_ERR_COMMS_HTTP_ERROR       any other status but 200
 *   TYKO_ERR_COMMS_FATAL            no length, bad chunk framing, or more bytes than the maximum size allows
 *   TYKO_ERR_COMMS_NON_FATAL        the reply was cut off, or its x-syncml-hmac header is unreadable
 *   TYKO_ERR_BAD_URL                a redirect without Location, or one too many
 *   TYKO_ERR_COMMS_BAD_HOST         a Location that is not absolute */
TYKO_API TYKO_Error TYKO_HTTP_receive(TYKO_HTTP_Context* ioContext, int32_t inConnId, void* outBuffer,
                                      uint32_t inBufSize, uint32_t* outLength, TYKO_HTTP_HMAC* outHmac);

/* Ends the exchange, whatever became of it. The context is ready for the next. */
TYKO_API void TYKO_HTTP_close(TYKO_HTTP_Context* ioContext, int32_t inConnId);

/* Frees the context. Ignores NULL. Returns 0. */
TYKO_API TYKO_Error TYKO_HTTP_term(TYKO_HTTP_Context* inContext);

/* The status of the exchange's reply; 0 before its header has come. */
TYKO_API TYKO_Error TYKO_HTTP_getStatusCode(const TYKO_HTTP_Context* inContext, int32_t* outStatus);

/* ---- Its settings. A setter gives TYKO_ERR_INVALID_INPUT without a context, or TYKO_ERR_NO_MEMORY. ---- */

/* How many redirects the context follows in its whole life: 5 unless set. UINT32_MAX without a context. */
TYKO_API TYKO_Error TYKO_HTTP_Config_setMaxRedirections(TYKO_HTTP_Context* ioContext, uint32_t inCount);
TYKO_API uint32_t TYKO_HTTP_Config_getMaxRedirections(const TYKO_HTTP_Context* inContext);

/* A NULL text changes nothing. */
TYKO_API TYKO_Error TYKO_HTTP_Config_setUserAgent(TYKO_HTTP_Context* ioContext, const char* inUserAgent);
TYKO_API const char* TYKO_HTTP_Config_getUserAgent(const TYKO_HTTP_Context* inContext);

/* NULL for none. This changes only the form of the request line: the connection service keeps the proxy of init. */
TYKO_API TYKO_Error TYKO_HTTP_Config_setProxy(TYKO_HTTP_Context* ioContext, const char* inProxy);

/* Where the server login of the parameters (Basic authorization) may go: only to requests for the scheme, host and
 * port of this URL, redirected ones included. NULL, as after init: to each exchange's own URL, and to no redirect that
 * leaves its origin. */
TYKO_API TYKO_Error TYKO_HTTP_Config_setLoginUrl(TYKO_HTTP_Context* ioContext, const char* inUrl);

/* A pointer kept for the host. */
TYKO_API TYKO_Error TYKO_HTTP_Config_setContext(TYKO_HTTP_Context* ioContext, void* inUserContext);
TYKO_API void* TYKO_HTTP_Config_getContext(const TYKO_HTTP_Context* inContext);

/* Other names for three of the above. */
TYKO_API TYKO_Error TYKO_HTTP_setUserAgent(TYKO_HTTP_Context* ioContext, const char* inUserAgent);
TYKO_API const char* TYKO_HTTP_getUserAgent(const TYKO_HTTP_Context* inContext);
TYKO_API TYKO_Error TYKO_HTTP_setProxy(TYKO_HTTP_Context* ioContext, const char* inProxy);

/* ---- The DM transport adapter: the client's calls, with every message a POST of a SyncML DM content type ---- */

TYKO_API TYKO_Error TYKO_Comm_PL_HTTP_init(TYKO_HTTP_Context** outContext, const char* inAddrType,
                                           uint32_t inMaxMsgSize, const TYKO_Comm_PL_ConnObserver* inObserver,
                                           const TYKO_CommParams* inParams);

/* The encoding is 0 for XML, anything else for WBXML. */
TYKO_API TYKO_Error TYKO_Comm_PL_HTTP_open(TYKO_HTTP_Context* ioContext, int32_t* outConnId, const char* inUrl,
                                           uint32_t inMsgLength, uint32_t inEncoding, const TYKO_HTTP_HMAC* inHmac);
TYKO_API TYKO_Error TYKO_Comm_PL_HTTP_send(TYKO_HTTP_Context* ioContext, int32_t inConnId, const void* inMsg,
                                           uint32_t inMsgLength);
TYKO_API TYKO_Error TYKO_Comm_PL_HTTP_receive(TYKO_HTTP_Context* ioContext, int32_t inConnId, void* outBuffer,
                                              uint32_t inBufSize, uint32_t* outLength, TYKO_HTTP_HMAC* outHmac);
TYKO_API void TYKO_Comm_PL_HTTP_close(TYKO_HTTP_Context* ioContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_Comm_PL_HTTP_term(TYKO_HTTP_Context* inContext);

TYKO_END_DECLS

#endif /* TYKO_HTTP_H_ */
