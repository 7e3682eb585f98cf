// The events of the connection service.
#include "tyko_http_context.h"

namespace {

TYKO_HTTP_Context& clientOf(void* inContext) { return *static_cast<TYKO_HTTP_Context*>(inContext); }

}  // namespace

TYKO_Error TYKO_HTTP_onSocketOpen(void* inContext, int32_t inConnId) {
  TYKO_LOG(HTTP, INFO, "Notify socket open\n");
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_open Connection is opened\n");
  const TYKO_Comm_PL_ConnObserver& session = clientOf(inContext).observer;
  return session.notifyCommOpen(session.context, inConnId);
}

TYKO_Error TYKO_HTTP_onSocketTransport(void* inContext, int32_t inConnId) {
  TYKO_HTTP_Context& client = clientOf(inContext);
  if (client.receiving && client.response.bytesRead >= client.maxResponseSize()) {
    TYKO_LOG(HTTP, DEBUG, "MaxReadResponseLen has been reached. Unable to receive.\n");
    return TYKO_ERR_COMMS_FATAL;
  }
  TYKO_LOG(HTTP, INFO, "Sync Notify socket transport (received=%d)\n", client.receiving);
  if (client.receiving) return TYKO_HTTP_OnSocketReceive(&client);
  return client.observer.notifyTransport(client.observer.context, inConnId);
}

TYKO_Error TYKO_HTTP_onSocketBroken(void* inContext, int32_t inConnId, bool inIsFatal) {
  TYKO_LOG(HTTP, VERBOSE, "DM Message transport failed (is fatal=%d)\n", inIsFatal);
  TYKO_HTTP_Context& client = clientOf(inContext);
  client.lastError = inIsFatal ? TYKO_ERR_COMMS_FATAL : TYKO_ERR_COMMS_NON_FATAL;
  return client.observer.notifyCommBroken(client.observer.context, inConnId, inIsFatal);
}

TYKO_Error TYKO_HTTP_onSocketBrokenEx(void* inContext, int32_t inConnId, TYKO_Error inError) {
  TYKO_LOG(HTTP, VERBOSE, "DM Message transport failed (last error=0x%x)\n", inError);
  TYKO_HTTP_Context& client = clientOf(inContext);
  client.lastError = inError;
  return client.observer.notifyCommBrokenEx(client.observer.context, inConnId, inError);
}

TYKO_Error TYKO_HTTP_reportFailure(const TYKO_HTTP_Context& inContext, int32_t inConnId, TYKO_Error inError) {
  inContext.observer.notifyCommBrokenEx(inContext.observer.context, inConnId, inError);
  return inError;
}
