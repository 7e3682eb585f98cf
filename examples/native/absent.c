/* What this device does not have: a screen, room for packages and a registry. Each service says so. */
#include <tyko/platform_mmi.h>
#include <tyko/platform_package.h>
#include <tyko/platform_registry.h>

#pragma GCC diagnostic ignored "-Wunused-parameter"

/* Succeeds even without a screen; the absence shows only when a screen is asked for. The observer
   is not kept, so nothing here ever calls it. */
bool TYKO_MMI_PL_init(const TYKO_MMI_Observer* inObserver) { return true; }
void TYKO_MMI_PL_term(void) {}
/* There is no result to report a failure through, so progress is simply dropped. */
void TYKO_MMI_PL_updateProgress(uint32_t inCurrent, uint32_t inTotal) {}
TYKO_MMI_Result TYKO_MMI_PL_infoMessage(const TYKO_MMI_ScreenContext* inScreen, TYKO_MMI_InfoKind inKind) {
  return TYKO_MMI_FAILED;
}
/* Fails at once and ignores the default: a caller gets no answer, not an assumed one. */
TYKO_MMI_Result TYKO_MMI_PL_confirmationQuery(const TYKO_MMI_ScreenContext* inScreen, int32_t inDefault) {
  return TYKO_MMI_FAILED;
}
TYKO_MMI_Result TYKO_MMI_PL_inputQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_InputQueryInfo* inQuery) {
  return TYKO_MMI_FAILED;
}
TYKO_MMI_Result TYKO_MMI_PL_choiceListQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_ChoiceList* inList) {
  return TYKO_MMI_FAILED;
}

/* The call itself succeeds, and the size of 0 is what tells that there is no room. writeChunk
   matches it by refusing data of whatever length. */
TYKO_Error TYKO_Client_PL_Dlpkg_getMaxSize(uint32_t* outSize) {
  *outSize = 0;
  return TYKO_ERR_OK;
}
TYKO_Error TYKO_Client_PL_Dlpkg_writeChunk(const char* inName, uint32_t inOffset, const uint8_t* inData,
                                           uint32_t inLength) {
  return TYKO_ERR_UNSPECIFIED;
}

TYKO_Error TYKO_Client_PL_Registry_createKey(const char* inKey, uint32_t* outExisted) { return TYKO_ERR_OK; }
TYKO_Error TYKO_Client_PL_Registry_getStringValue(const char* inKey, const char* inName, char* outBuffer,
                                                  uint32_t* ioLength) {
  return TYKO_ERR_OK;
}
/* Nothing is stored, so the setters return an error and do not let a caller believe that the value
   was kept. */
TYKO_Error TYKO_Client_PL_Registry_setStringValue(const char* inKey, const char* inName, const char* inValue) {
  return TYKO_ERR_UNSPECIFIED;
}
TYKO_Error TYKO_Client_PL_Registry_getIntValue(const char* inKey, const char* inName, int32_t* outValue) {
  /* Agrees with setIntValue, which never stores a number. `outValue` is left untouched. */
  return TYKO_REGISTRY_NO_VALUE;
}
TYKO_Error TYKO_Client_PL_Registry_setIntValue(const char* inKey, const char* inName, int32_t inValue) {
  return TYKO_ERR_UNSPECIFIED;
}
/* No key is ever kept, so after this call none with the prefix exists, which is already success. */
TYKO_Error TYKO_Client_PL_Registry_deleteKey(const char* inKeyPrefix) { return TYKO_ERR_OK; }
void TYKO_Client_PL_Registry_term(void) {}
