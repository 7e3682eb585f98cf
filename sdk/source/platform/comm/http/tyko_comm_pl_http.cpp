// The DM transport adapter: what is particular to OMA DM in a session's use of the HTTP client.
#include "tyko/http.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_str.h"

TYKO_Error TYKO_Comm_PL_HTTP_init(TYKO_HTTP_Context** outContext, const char* inAddrType, uint32_t inMaxMsgSize,
                                  const TYKO_Comm_PL_ConnObserver* inObserver, const TYKO_CommParams* inParams) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_HTTP_init (inAddrType=%s)\n", tyko::orNullWord(inAddrType));
  return TYKO_HTTP_init(outContext, inAddrType, inMaxMsgSize, inObserver, inParams);
}

TYKO_Error TYKO_Comm_PL_HTTP_open(TYKO_HTTP_Context* ioContext, int32_t* outConnId, const char* inUrl,
                                  uint32_t inMsgLength, uint32_t inEncoding, const TYKO_HTTP_HMAC* inHmac) {
  TYKO_LOG(HTTP, VERBOSE, "+TYKO_Comm_PL_HTTP_open\n");
  const char* contentType = inEncoding == 0 ? "application/vnd.syncml.dm+xml" : "application/vnd.syncml.dm+wbxml";
  const TYKO_Error result = TYKO_HTTP_open(ioContext, outConnId, inUrl, inMsgLength, contentType, inHmac, "POST");
  TYKO_LOG(HTTP, VERBOSE, "-TYKO_Comm_PL_HTTP_open)\n");
  return result;
}

TYKO_Error TYKO_Comm_PL_HTTP_send(TYKO_HTTP_Context* ioContext, int32_t inConnId, const void* inMsg,
                                  uint32_t inMsgLength) {
  TYKO_LOG(HTTP, VERBOSE, "+TYKO_Comm_PL_HTTP_send (inConnId=%d)\n", inConnId);
  return TYKO_HTTP_send(ioContext, inConnId, inMsg, inMsgLength);
}

TYKO_Error TYKO_Comm_PL_HTTP_receive(TYKO_HTTP_Context* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, uint32_t* outLength, TYKO_HTTP_HMAC* outHmac) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_HTTP_receive (inConnId=%d)\n", inConnId);
  return TYKO_HTTP_receive(ioContext, inConnId, outBuffer, inBufSize, outLength, outHmac);
}

void TYKO_Comm_PL_HTTP_close(TYKO_HTTP_Context* ioContext, int32_t inConnId) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_HTTP_close\n");
  TYKO_HTTP_close(ioContext, inConnId);
}

TYKO_Error TYKO_Comm_PL_HTTP_term(TYKO_HTTP_Context* inContext) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_HTTP_term\n");
  return TYKO_HTTP_term(inContext);
}
