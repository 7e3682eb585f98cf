// The registry, served by a Java PLRegistryProxy. String values may be secrets, and are never logged.
#include "tyko/platform_registry.h"
#include "tyko_jni_service.h"
#include "tyko_jni_trace.h"
#include "tyko_utl_error.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

using tyko::JavaCall;
using tyko::orEmpty;
using tyko::traceService;

namespace {

tyko::JavaService s_registry;
tyko::JavaMethod s_getIntValue{"getIntValue", "(Ljava/lang/String;)Ljava/lang/Integer;"};
tyko::JavaMethod s_setIntValue{"setIntValue", "(Ljava/lang/String;I)I"};
tyko::JavaMethod s_getStringValue{"getStringValue", "(Ljava/lang/String;)Ljava/lang/String;"};
tyko::JavaMethod s_setStringValue{"setStringValue", "(Ljava/lang/String;Ljava/lang/String;)I"};
tyko::JavaMethod s_deleteKeysByPrefix{"deleteKeysByPrefix", "(Ljava/lang/String;)V"};

tyko::OwnedText joinKey(const char* inKey, const char* inName) {
  return tyko::OwnedText(TYKO_PL_strjoin("/", orEmpty(inKey), orEmpty(inName), nullptr));
}

TYKO_Error copyValue(JNIEnv* inEnv, jstring inValue, char* outBuffer, uint32_t* ioLength) {
  const tyko::OwnedText value(tyko::copyJavaString(inEnv, inValue));
  if (!value) return TYKO_ERR_NO_MEMORY;
  if (outBuffer != nullptr) TYKO_PL_snprintf(outBuffer, *ioLength, "%s", value.get());
  *ioLength = TYKO_PL_strlen(value.get());
  traceService(TYKO_LOG_VERBOSE, "\t *ioLength =%d\n", static_cast<int>(*ioLength));
  return TYKO_ERR_OK;
}

TYKO_Error unbox(JNIEnv* inEnv, jobject inInteger, int32_t* outValue) {
  const tyko::LocalRef integerClass(inEnv, inEnv->GetObjectClass(inInteger));
  const jmethodID intValue = inEnv->GetMethodID(integerClass.get(), "intValue", "()I");
  const jint value = intValue != nullptr ? inEnv->CallIntMethod(inInteger, intValue) : 0;
  TYKO_TRY(JNU_handleException(inEnv));
  *outValue = value;
  return TYKO_ERR_OK;
}

TYKO_Error getInt(const char* inKey, const char* inName, int32_t* outValue) {
  const tyko::OwnedText key = joinKey(inKey, inName);
  if (!key) return TYKO_ERR_NO_MEMORY;
  JavaCall call(s_registry);
  const jobject value = call.callObject(&s_getIntValue, call.string(key.get()));
  TYKO_TRY(call.error());
  return value != nullptr ? unbox(call.env(), value, outValue) : TYKO_REGISTRY_NO_VALUE;
}

TYKO_Error setString(const char* inKey, const char* inName, const char* inValue) {
  const tyko::OwnedText key = joinKey(inKey, inName);
  if (!key) return TYKO_ERR_NO_MEMORY;
  JavaCall call(s_registry);
  return call.callForCode(&s_setStringValue, call.string(key.get()), call.string(inValue));
}

}  // namespace

TYKO_NATIVE void Java_com_ostrel_tyko_PLRegistryProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass,
                      {&s_getIntValue, &s_setIntValue, &s_getStringValue, &s_setStringValue, &s_deleteKeysByPrefix});
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLRegistryProxy_initInstance(JNIEnv* inEnv, jobject inThis) {
  s_registry.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_PLRegistryProxy_terminate(JNIEnv* inEnv, jobject) {
  s_registry.setObject(inEnv, nullptr);
}

// A key exists as soon as it has a value.
TYKO_Error TYKO_Client_PL_Registry_createKey(const char*, uint32_t*) { return TYKO_ERR_OK; }

TYKO_Error TYKO_Client_PL_Registry_getStringValue(const char* inKey, const char* inName, char* outBuffer,
                                                  uint32_t* ioLength) {
  if (!s_registry.isRegistered()) return TYKO_ERR_OK;
  traceService(TYKO_LOG_VERBOSE, "+TYKO_Client_PL_Registry_getStringValue\n");
  const tyko::OwnedText key = joinKey(inKey, inName);
  if (!key) {
    traceService(TYKO_LOG_ERROR, "\tkey is NULL!\n");
    return TYKO_ERR_NO_MEMORY;
  }
  traceService(TYKO_LOG_VERBOSE, "%s", key.get());
  JavaCall call(s_registry);
  const jstring javaKey = call.string(key.get());
  if (call.failed()) {
    traceService(TYKO_LOG_ERROR, "\tjkey is null!\n");
    return call.error();
  }
  const auto value = static_cast<jstring>(call.callObject(&s_getStringValue, javaKey));
  const TYKO_Error result = value != nullptr ? copyValue(call.env(), value, outBuffer, ioLength) : call.error();
  traceService(TYKO_LOG_VERBOSE, "-TYKO_Client_PL_Registry_getStringValue\n");
  return result;
}

TYKO_Error TYKO_Client_PL_Registry_setStringValue(const char* inKey, const char* inName, const char* inValue) {
  TYKO_Error result = TYKO_ERR_OK;
  if (s_registry.isRegistered()) {
    traceService(TYKO_LOG_VERBOSE, "+TYKO_Client_PL_Registry_setStringValue\n");
    result = setString(inKey, inName, inValue);
  }
  traceService(TYKO_LOG_VERBOSE, "-TYKO_Client_PL_Registry_setStringValue\n");
  return result;
}

TYKO_Error TYKO_Client_PL_Registry_getIntValue(const char* inKey, const char* inName, int32_t* outValue) {
  const bool isServed = s_registry.isRegistered();
  const TYKO_Error result = isServed ? getInt(inKey, inName, outValue) : TYKO_ERR_OK;
  const int32_t shown = isServed && result == TYKO_ERR_OK ? *outValue : 0;
  traceService(TYKO_LOG_VERBOSE, "TYKO_Client_PL_Registry_getIntValue %s=%d\n", orEmpty(inName), shown);
  return result;
}

TYKO_Error TYKO_Client_PL_Registry_setIntValue(const char* inKey, const char* inName, int32_t inValue) {
  if (!s_registry.isRegistered()) return TYKO_ERR_OK;
  traceService(TYKO_LOG_VERBOSE, "TYKO_Client_PL_Registry_setIntValue %s=%d\n", orEmpty(inName), inValue);
  const tyko::OwnedText key = joinKey(inKey, inName);
  if (!key) return TYKO_ERR_NO_MEMORY;
  JavaCall call(s_registry);
  return call.callForCode(&s_setIntValue, call.string(key.get()), inValue);
}

TYKO_Error TYKO_Client_PL_Registry_deleteKey(const char* inKeyPrefix) {
  if (!s_registry.isRegistered()) return TYKO_ERR_OK;
  traceService(TYKO_LOG_VERBOSE, "TYKO_Client_PL_Registry_deleteKey: %s\n", orEmpty(inKeyPrefix));
  JavaCall call(s_registry);
  call.callVoid(&s_deleteKeysByPrefix, call.string(inKeyPrefix));
  return call.error();
}

void TYKO_Client_PL_Registry_term() {}
