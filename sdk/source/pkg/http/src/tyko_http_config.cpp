#include "tyko_http_context.h"

TYKO_Error TYKO_HTTP_Config_setMaxRedirections(TYKO_HTTP_Context* ioContext, uint32_t inCount) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  ioContext->maxRedirects = inCount;
  return TYKO_ERR_OK;
}

uint32_t TYKO_HTTP_Config_getMaxRedirections(const TYKO_HTTP_Context* inContext) {
  return inContext != nullptr ? inContext->maxRedirects : UINT32_MAX;
}

TYKO_Error TYKO_HTTP_Config_setUserAgent(TYKO_HTTP_Context* ioContext, const char* inUserAgent) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  return tyko::orNoMemory(inUserAgent == nullptr || tyko::assignText(ioContext->request->userAgent, inUserAgent));
}

const char* TYKO_HTTP_Config_getUserAgent(const TYKO_HTTP_Context* inContext) {
  return inContext != nullptr ? inContext->request->userAgent.get() : nullptr;
}

TYKO_Error TYKO_HTTP_Config_setProxy(TYKO_HTTP_Context* ioContext, const char* inProxy) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  return tyko::orNoMemory(tyko::assignText(ioContext->request->proxy, inProxy));
}

TYKO_Error TYKO_HTTP_Config_setLoginUrl(TYKO_HTTP_Context* ioContext, const char* inUrl) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  return tyko::orNoMemory(tyko::assignText(ioContext->loginUrl, inUrl));
}

TYKO_Error TYKO_HTTP_Config_setContext(TYKO_HTTP_Context* ioContext, void* inUserContext) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  ioContext->userContext = inUserContext;
  return TYKO_ERR_OK;
}

void* TYKO_HTTP_Config_getContext(const TYKO_HTTP_Context* inContext) {
  return inContext != nullptr ? inContext->userContext : nullptr;
}

TYKO_Error TYKO_HTTP_setUserAgent(TYKO_HTTP_Context* ioContext, const char* inUserAgent) {
  return TYKO_HTTP_Config_setUserAgent(ioContext, inUserAgent);
}

const char* TYKO_HTTP_getUserAgent(const TYKO_HTTP_Context* inContext) {
  return TYKO_HTTP_Config_getUserAgent(inContext);
}

TYKO_Error TYKO_HTTP_setProxy(TYKO_HTTP_Context* ioContext, const char* inProxy) {
  return TYKO_HTTP_Config_setProxy(ioContext, inProxy);
}
