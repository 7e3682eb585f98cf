/* The steps that the calls of tyko/http.h are made of, and the HTTP client's text helpers. A host that uses the client
 * needs none of them. */
#ifndef TYKO_HTTP_STEPS_H_
#define TYKO_HTTP_STEPS_H_

#include "tyko/http.h"

TYKO_BEGIN_DECLS

/* ---- The context. A step that gives a code gives TYKO_ERR_INVALID_INPUT for a NULL TYKO_HTTP_Context. ---- */

/* Fills a new context: buffers, observer and request record. */
TYKO_API TYKO_Error TYKO_HTTP_initContext(TYKO_HTTP_Context* outContext, uint32_t inMaxMsgSize,
                                          const TYKO_Comm_PL_ConnObserver* inObserver);

/* Both ignore NULL. */
TYKO_API void TYKO_HTTP_destoryContext(TYKO_HTTP_Context* inContext);
TYKO_API void TYKO_HTTP_resetContextBuffers(TYKO_HTTP_Context* ioContext);

/* The client's own observer of the connection service. Its context is the TYKO_HTTP_Context. Every event but that of a
 * read goes on to the session. */
TYKO_API TYKO_Error TYKO_HTTP_onSocketOpen(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_HTTP_onSocketTransport(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_HTTP_onSocketBroken(void* inContext, int32_t inConnId, bool inIsFatal);
TYKO_API TYKO_Error TYKO_HTTP_onSocketBrokenEx(void* inContext, int32_t inConnId, TYKO_Error inError);

/* Reads until the reply is complete, is a redirect or has failed. */
TYKO_API TYKO_Error TYKO_HTTP_receiveFromSocket(TYKO_HTTP_Context* ioContext);

/* Takes the bytes of one read over, and judges the reply as far as it has come. An interim answer's header is taken
 * out of the bytes received once it is whole. */
TYKO_API TYKO_Error TYKO_HTTP_OnSocketReceive(TYKO_HTTP_Context* ioContext);

/* Once the whole header has come, reads it. Until then, and of a redirect, the lengths are not written. */
TYKO_API TYKO_Error TYKO_HTTP_checkForHttpHeader(TYKO_HTTP_Context* ioContext, uint32_t* outContentLength,
                                                 uint32_t* outStatus, uint32_t* outHeaderLength);

/* When the header received is that of a redirect, counts it, writes the status and keeps its Location. A redirect
 * beyond the limit gives TYKO_ERR_BAD_URL and leaves the status 302. */
TYKO_API TYKO_Error TYKO_HTTP_checkRedirect(TYKO_HTTP_Context* ioContext, uint32_t* outStatus);

/* Reads the x-syncml-hmac field of the reply text into texts that the context owns. TYKO_ERR_COMMS_NON_FATAL when it
 * has no username. Without an algorithm that value is null, which means MD5; without a MAC it is empty, which no
 * server's MAC equals. */
TYKO_API TYKO_Error TYKO_HTTP_getHMAC(TYKO_HTTP_Context* ioContext, const char* inResponse, TYKO_HTTP_HMAC* outHmac);

/* ---- The request record: a context's settings and the header of its current request ---- */

typedef struct TYKO_HTTP_Request TYKO_HTTP_Request;

/* An empty record, which is freed with the context that it is made for; NULL when memory is short. */
TYKO_API TYKO_HTTP_Request* TYKO_HTTP_createRequest(void);

/* Drops what belongs to one exchange. Ignores NULL. */
TYKO_API void TYKO_HTTP_cleanRequest(TYKO_HTTP_Request* ioRequest);

/* Builds the header. The host URL is scheme, "://", host and port; the path and the HMAC values may be NULL. Fails, and
 * cleans the record, with TYKO_ERR_BAD_URL, TYKO_ERR_INVALID_INPUT for CR or LF in a value, or TYKO_ERR_NO_MEMORY. */
TYKO_API TYKO_Error TYKO_HTTP_createHeaderRequest(TYKO_HTTP_Request* ioRequest, const char* inHostUrl,
                                                  const TYKO_HTTP_HMAC* inHmac, uint32_t inMsgLength,
                                                  const char* inPath, const char* inContentType);

/* ---- Texts. Case folding is ASCII only. ---- */

/* Finds the host, with its port, and the path of a URL that begins with "http://" or "https://". The path is NULL when
 * there is none; for any other URL so is the host. The path runs to the end of the text: a fragment ("#" and what
 * follows) is part of neither, and a request leaves it out. */
TYKO_API void TYKO_HTTP_getHost(const char* inUrl, const char** outHost, uint32_t* outHostLength, const char** outPath);

TYKO_API char TYKO_HTTP_toLower(char inChar);

/* The first match, or NULL. The first two ignore the text's case. */
TYKO_API const char* TYKO_HTTP_findNextLowerChar(const char* inText, char inLowerChar);
TYKO_API const char* TYKO_HTTP_findSubString(const char* inText, const char* inPattern);
TYKO_API const char* TYKO_HTTP_findchrN(const char* inBytes, uint32_t inCount, char inChar);

/* The text's first word as a decimal number; 0 when it is none. */
TYKO_API uint32_t TYKO_HTTP_getDecNumber(const char* inText);

TYKO_END_DECLS

#endif /* TYKO_HTTP_STEPS_H_ */
