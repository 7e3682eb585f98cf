#include "tyko_nia.h"

#include "tyko_core_context.h"

void TYKO_NIA_setContext(TYKO_NIAHandler inHandler) {
  TYKO_CORE_Context_get()->notification = TYKO_NIA_Context{inHandler};
}

void TYKO_NIA_term() { TYKO_CORE_Context_get()->notification.reset(); }

TYKO_Error HUX_TRG_setNotificationData(const TRG_NotificationInfo& inInfo) {
  TYKO_CORE_Context& core = *TYKO_CORE_Context_get();
  const std::optional<TYKO_NIA_Context> request = std::exchange(core.notification, std::nullopt);
  if (!request) return TYKO_ERR_NO_MEMORY;
  if (request->handler == nullptr) return TYKO_ERR_UNSPECIFIED;
  return request->handler(inInfo.uiMode, inInfo.version, inInfo.vendorData, inInfo.vendorDataLength,
                          core.sessionContexts[TYKO_SESSION_TYPE_DM]);
}
