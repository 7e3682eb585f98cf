// The package store, served by a Java PLDlpkgProxy. A package without a name reaches it as null.
#include "tyko/platform_package.h"
#include "tyko_jni_service.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using tyko::JavaCall;

namespace {

tyko::JavaService s_store;
tyko::JavaMethod s_create{"create", "(Ljava/lang/String;)Ljava/lang/String;"};
tyko::JavaMethod s_writeChunk{"writeChunk", "(Ljava/lang/String;I[B)V"};
tyko::JavaMethod s_remove{"remove", "(Ljava/lang/String;)V"};
tyko::JavaMethod s_getMaxSize{"getMaxSize", "()I"};

// A new array for every piece makes the VM touch as much fresh memory as the package is long. A store that keeps no
// array beyond the call can spare it that, by a boolean field `reusesChunkArray` that is true when it registers.
std::atomic<bool> s_reusesArray;

// A global reference to the last piece's array. It is taken out of here while it is in use.
std::atomic<jobject> s_spareArray;

bool asksForReuse(JNIEnv* inEnv, jobject inStore) {
  const tyko::LocalRef storeClass(inEnv, inEnv->GetObjectClass(inStore));
  const jfieldID field = inEnv->GetFieldID(storeClass.get(), "reusesChunkArray", "Z");
  inEnv->ExceptionClear();
  return field != nullptr && inEnv->GetBooleanField(inStore, field);
}

void setSpareArray(JNIEnv* inEnv, jobject inArray) { tyko::deleteGlobalRef(inEnv, s_spareArray.exchange(inArray)); }

}  // namespace

TYKO_NATIVE void Java_com_ostrel_tyko_PLDlpkgProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass, {&s_create, &s_writeChunk, &s_remove, &s_getMaxSize});
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLDlpkgProxy_initInstance(JNIEnv* inEnv, jobject inThis) {
  s_reusesArray = asksForReuse(inEnv, inThis);
  s_store.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLDlpkgProxy_terminate(JNIEnv* inEnv, jobject) {
  s_store.setObject(inEnv, nullptr);
  setSpareArray(inEnv, nullptr);
}

TYKO_Error TYKO_Client_PL_Dlpkg_create(const char* inName, char** outHandle) {
  if (!s_store.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+TYKO_Client_PL_Dlpkg_create\n");
  JavaCall call(s_store);
  const auto handle = static_cast<jstring>(call.callObject(&s_create, call.string(inName)));
  TYKO_Error result = call.error();
  if (handle != nullptr) {
    *outHandle = tyko::copyJavaString(call.env(), handle);
    result = tyko::orNoMemory(*outHandle != nullptr);
  }
  TYKO_LOG(CORE, VERBOSE, "-TYKO_Client_PL_Dlpkg_create (0x%x)\n", result);
  return result;
}

TYKO_Error TYKO_Client_PL_Dlpkg_writeChunk(const char* inName, uint32_t inOffset, const uint8_t* inData,
                                           uint32_t inLength) {
  if (!s_store.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_store);
  const bool reuses = s_reusesArray;
  const jbyteArray array = reuses ? call.keptBytes(static_cast<jbyteArray>(s_spareArray.exchange(nullptr)), inLength)
                                  : call.zeroedBytes(inLength);
  call.copyIn(array, inData, inLength);
  call.callVoid(&s_writeChunk, call.string(inName), static_cast<jint>(inOffset), array);
  if (reuses) setSpareArray(call.env(), array);
  return call.error();
}

TYKO_Error TYKO_Client_PL_Dlpkg_remove(const char* inName) {
  if (!s_store.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+TYKO_Client_PL_Dlpkg_remove\n");
  JavaCall call(s_store);
  call.callVoid(&s_remove, call.string(inName));
  TYKO_LOG(CORE, VERBOSE, "-TYKO_Client_PL_Dlpkg_remove\n");
  return call.error();
}

TYKO_Error TYKO_Client_PL_Dlpkg_getMaxSize(uint32_t* outSize) {
  if (!s_store.isRegistered()) return TYKO_ERR_OK;
  JavaCall call(s_store);
  *outSize = static_cast<uint32_t>(call.callInt(&s_getMaxSize));
  return call.error();
}
