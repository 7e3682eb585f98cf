// Storage, served by a Java PLStorageProxy. A handle is a global reference to its PLFile.
#include "tyko/platform_storage.h"
#include "tyko_jni_service.h"
#include "tyko_jni_trace.h"

using tyko::JavaCall;

namespace {

tyko::JavaService s_storage;
tyko::JavaMethod s_open{"open", "(II)Lcom/ostrel/tyko/PLFile;"};
tyko::JavaMethod s_read{"read", "(Lcom/ostrel/tyko/PLFile;[B)I"};
tyko::JavaMethod s_write{"write", "(Lcom/ostrel/tyko/PLFile;[B)I"};
tyko::JavaMethod s_close{"close", "(Lcom/ostrel/tyko/PLFile;Z)I"};
tyko::JavaMethod s_delete{"delete", "(I)V"};

}  // namespace

TYKO_NATIVE void Java_com_ostrel_tyko_PLStorageProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass, {&s_open, &s_read, &s_write, &s_close, &s_delete});
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLStorageProxy_initInstance(JNIEnv* inEnv, jobject inThis) {
  s_storage.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLStorageProxy_terminate(JNIEnv* inEnv, jobject) {
  s_storage.setObject(inEnv, nullptr);
}

TYKO_Error TYKO_Client_PL_Storage_open(TYKO_Client_PL_StorageHandle* outHandle, TYKO_Client_PL_StorageType inType,
                                       TYKO_Client_PL_StorageMode inMode) {
  if (!s_storage.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_storage);
  *outHandle = call.keep(call.callObject(&s_open, static_cast<jint>(inType), static_cast<jint>(inMode)));
  return *outHandle != nullptr ? TYKO_ERR_OK : TYKO_ERR_STORAGE_OPEN_FAILED;
}

TYKO_Error TYKO_Client_PL_Storage_read(TYKO_Client_PL_StorageHandle inHandle, void* outBuffer, uint32_t inLength,
                                       uint32_t* outCount) {
  if (!s_storage.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_storage);
  const jbyteArray buffer = call.zeroedBytes(inLength);
  const jint count = call.callInt(&s_read, static_cast<jobject>(inHandle), buffer);
  call.copyOut(buffer, outBuffer, inLength);
  if (!call.failed()) *outCount = tyko::clampCount(count, inLength);
  return call.error();
}

TYKO_Error TYKO_Client_PL_Storage_write(TYKO_Client_PL_StorageHandle inHandle, const void* inData, uint32_t inLength) {
  if (!s_storage.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_storage);
  const TYKO_Error result = call.callForCode(&s_write, static_cast<jobject>(inHandle), call.bytes(inData, inLength));
  if (result != TYKO_ERR_OK) tyko::traceService(TYKO_LOG_ERROR, "TYKO_Client_PL_Storage_write ERROR(%p)\n", inHandle);
  return result;
}

TYKO_Error TYKO_Client_PL_Storage_close(TYKO_Client_PL_StorageHandle inHandle, bool inCommit) {
  if (!s_storage.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_storage);
  const auto file = static_cast<jobject>(inHandle);
  const TYKO_Error result = call.callForCode(&s_close, file, inCommit);
  tyko::deleteGlobalRef(call.env(), file);
  return result;
}

void TYKO_Client_PL_Storage_delete(TYKO_Client_PL_StorageType inType) {
  if (!s_storage.isRegistered()) return;
  tyko::traceService(TYKO_LOG_VERBOSE, "+TYKO_Client_PL_Storage_delete\n");
  JavaCall(s_storage).callVoid(&s_delete, static_cast<jint>(inType));
  tyko::traceService(TYKO_LOG_VERBOSE, "-TYKO_Client_PL_Storage_delete\n");
}
