#include "tyko/persistent_data.h"
#include "tyko/platform_registry.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_owned.h"

struct TYKO_PersistentData {
  tyko::OwnedText key;
};

namespace {

TYKO_Error fromRegistry(TYKO_Error inResult) { return inResult == 0 ? TYKO_ERR_OK : TYKO_ERR_REGISTRY_FAILED; }

}  // namespace

TYKO_Error TYKO_PersistentData_init(TYKO_PersistentData** outData, const char* inPath, const char* inName) {
  *outData = nullptr;
  auto data = tyko::make<TYKO_PersistentData>(tyko::OwnedText(TYKO_PL_strjoin("\\", inPath, inName, nullptr)));
  if (!data || !data->key) return TYKO_ERR_NO_MEMORY;
  uint32_t existed = 0;
  if (TYKO_Client_PL_Registry_createKey(data->key.get(), &existed) != 0 && existed == 0)
    return TYKO_ERR_REGISTRY_FAILED;
  *outData = data.release();
  return TYKO_ERR_OK;
}

void TYKO_PersistentData_term(TYKO_PersistentData** ioData) {
  if (ioData != nullptr) tyko::destroy(std::exchange(*ioData, nullptr));
}

TYKO_Error TYKO_PersistentData_deleteKey(const TYKO_PersistentData* inData) {
  return fromRegistry(TYKO_Client_PL_Registry_deleteKey(inData->key.get()));
}

TYKO_Error TYKO_PersistentData_writeString(const TYKO_PersistentData* inData, const char* inName, const char* inValue) {
  return fromRegistry(TYKO_Client_PL_Registry_setStringValue(inData->key.get(), inName, inValue));
}

TYKO_Error TYKO_PersistentData_readString(const TYKO_PersistentData* inData, const char* inName, char* outBuffer,
                                          uint32_t* ioLength) {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_PersistentData_readString\n");
  const TYKO_Error result = TYKO_Client_PL_Registry_getStringValue(inData->key.get(), inName, outBuffer, ioLength);
  TYKO_LOG(CORE, VERBOSE, "-TYKO_PersistentData_readString result = 0x%x\n", result);
  return fromRegistry(result);
}

TYKO_Error TYKO_PersistentData_writeInt(const TYKO_PersistentData* inData, const char* inName, int32_t inValue) {
  return fromRegistry(TYKO_Client_PL_Registry_setIntValue(inData->key.get(), inName, inValue));
}

TYKO_Error TYKO_PersistentData_readInt(const TYKO_PersistentData* inData, const char* inName, int32_t* outValue) {
  return fromRegistry(TYKO_Client_PL_Registry_getIntValue(inData->key.get(), inName, outValue));
}
