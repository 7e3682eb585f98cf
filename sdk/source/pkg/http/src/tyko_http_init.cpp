// The life of a client context.
#include "tyko/config.h"
#include "tyko_http_context.h"

using namespace tyko;

namespace {

TYKO_Error keepCredential(OwnedText& outCredential, int32_t inLevel, const char* inCredential, const char* inPeer) {
  if (inLevel != TYKO_HTTP_AUTH_BASIC) return TYKO_ERR_OK;
  if (inCredential != nullptr) return orNoMemory(assignText(outCredential, inCredential));
  TYKO_LOG(HTTP, ERROR, "Error: Required username and password for %s Basic authentication are missing.\n", inPeer);
  return TYKO_ERR_INVALID_INPUT;
}

TYKO_Error keepSettings(TYKO_HTTP_Request& outRequest, const TYKO_CommParams& inParams) {
  TYKO_TRY(orNoMemory(assignText(outRequest.proxy, inParams.proxy)));
  TYKO_TRY(orNoMemory(assignText(outRequest.userAgent, inParams.userAgent)));
  TYKO_TRY(keepCredential(outRequest.userNamePassword, inParams.authLevel, inParams.userNamePassword, "HTTP"));
  return keepCredential(outRequest.proxyUsernamePassword, inParams.proxyAuthLevel, inParams.proxyUsernamePassword,
                        "proxy");
}

TYKO_Error initConnection(TYKO_HTTP_Context& ioContext, const TYKO_CommParams& inParams) {
  TYKO_Comm_PL_ConnParams params{.proxy = inParams.proxy,
                                 .userAgent = inParams.userAgent,
                                 .connTimeoutMS = inParams.connTimeoutMS,
                                 .pace = TYKO_CONN_PACE_EXCHANGE};
  if (params.proxy != nullptr) {
    params.proxyAuthLevel = inParams.proxyAuthLevel;
    params.proxyUsernamePassword = inParams.proxyUsernamePassword;
  }
  const TYKO_Comm_PL_ConnObserver observer{&ioContext, TYKO_HTTP_onSocketOpen, TYKO_HTTP_onSocketTransport,
                                           TYKO_HTTP_onSocketBroken, TYKO_HTTP_onSocketBrokenEx};
  TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_init: proxy=%s, userAgent=%s, proxyAuthLevel=%d\n",
           orNullWord(params.proxy), orNullWord(params.userAgent), params.proxyAuthLevel);
  TYKO_Comm_PL_ConnContext* connection = nullptr;
  const TYKO_Error result = TYKO_Comm_PL_Conn_init(&connection, &observer, &params);
  ioContext.connection.reset(connection);
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_init returned 0x%x. connContext=%p\n", result, connection);
  return result;
}

TYKO_Error createContext(TYKO_HTTP_Context*& outContext, uint32_t inMaxMsgSize,
                         const TYKO_Comm_PL_ConnObserver* inObserver, const TYKO_CommParams* inParams) {
  outContext = nullptr;
  if (inObserver == nullptr || inParams == nullptr) return TYKO_ERR_INVALID_INPUT;
  auto context = make<TYKO_HTTP_Context>();
  if (!context) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(TYKO_HTTP_initContext(context.get(), inMaxMsgSize, inObserver));
  TYKO_TRY(keepSettings(*context->request, *inParams));
  TYKO_TRY(initConnection(*context, *inParams));
  outContext = context.release();
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error TYKO_HTTP_init(TYKO_HTTP_Context** outContext, const char* inAddrType, uint32_t inMaxMsgSize,
                          const TYKO_Comm_PL_ConnObserver* inObserver, const TYKO_CommParams* inParams) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_init called (inAddrType=%s)\n", orNullWord(inAddrType));
  const TYKO_Error result =
      outContext != nullptr ? createContext(*outContext, inMaxMsgSize, inObserver, inParams) : TYKO_ERR_INVALID_INPUT;
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_init returns 0x%x\n", result);
  return result;
}

TYKO_Error TYKO_HTTP_initContext(TYKO_HTTP_Context* outContext, uint32_t inMaxMsgSize,
                                 const TYKO_Comm_PL_ConnObserver* inObserver) {
  if (outContext == nullptr || inObserver == nullptr) return TYKO_ERR_INVALID_INPUT;
  if (inMaxMsgSize > ByteBuffer::kMaxSize - TYKO_HTTP_Context::kFramingAllowance) return TYKO_ERR_NO_MEMORY;
  outContext->maxMsgSize = inMaxMsgSize;
  outContext->observer = *inObserver;
  outContext->request.reset(TYKO_HTTP_createRequest());
  const uint32_t size = outContext->maxResponseSize();
  return orNoMemory(outContext->request && outContext->readBuffer.resize(size) && outContext->received.reserve(size));
}

TYKO_Error TYKO_HTTP_term(TYKO_HTTP_Context* inContext) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_term called\n");
  if (inContext != nullptr) {
    TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_term: inContext=%p\n", inContext->connection.get());
    inContext->connection.reset();
    TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_term returned\n");
    TYKO_HTTP_destoryContext(inContext);
  }
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_term returns\n");
  return TYKO_ERR_OK;
}

void TYKO_HTTP_destoryContext(TYKO_HTTP_Context* inContext) { destroy(inContext); }

void TYKO_HTTP_resetContextBuffers(TYKO_HTTP_Context* ioContext) {
  if (ioContext == nullptr) return;
  ioContext->received.clear();
  ioContext->readLength = 0;
}
