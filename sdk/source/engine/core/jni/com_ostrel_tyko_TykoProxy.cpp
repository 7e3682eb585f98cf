// The natives of TykoProxy (life cycle, session requests, answers), and the engine's callbacks into that object.
#include "tyko/bootstrap.h"
#include "tyko/download.h"
#include "tyko/engine.h"
#include "tyko/java.h"
#include "tyko_core_account.h"
#include "tyko_core_context.h"
#include "tyko_jni_arguments.h"
#include "tyko_jni_service.h"
#include "tyko_jni_session.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_str.h"

using tyko::JavaCall;

namespace {

tyko::JavaService s_proxy;
tyko::JavaMethod s_niaHandlerNotify{"notifyNIAMsgHandler",
                                    "(Lcom/ostrel/tyko/NIAMsgHandler;IS[BLcom/ostrel/tyko/SessionInitiator;)V"};
tyko::JavaMethod s_bootMsgHandlerGetAddrType{"getAddrType", "(Lcom/ostrel/tyko/BootMsgHandler;Ljava/lang/String;)I"};
tyko::JavaMethod s_bootMsgHandlerGetNss{"getNss", "(Lcom/ostrel/tyko/BootMsgHandler;[B)I"};
tyko::JavaMethod s_bootMsgHandlerGetPin{"getPin", "(Lcom/ostrel/tyko/BootMsgHandler;)V"};
tyko::JavaMethod s_cpNotify{"cpNotify", "(Ljava/lang/String;Ljava/lang/String;Z)V"};

// A global reference to the engine's wake-up object.
jobject s_thread;

// The answer to the latest address-type query.
char s_addrType[kIU32TextSize];

// Java's log levels count from 0.
uint32_t thresholdOf(jint inLevel) { return static_cast<uint32_t>(inLevel) + 1; }

TYKO_JniSessionData requestOf(const void* inContext) {
  const TYKO_JniSessionData request = sessionDataOf(static_cast<const TYKO_SessionContext*>(inContext));
  TYKO_LOG(CORE, VERBOSE, " session initiator = %p\n", static_cast<void*>(request.initiator));
  return request;
}

TYKO_Error bootGetPinCB(uint32_t*, void* inContext) {
  if (!s_proxy.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+bootGetPinCB\n");
  JavaCall call(s_proxy);
  call.callVoid(&s_bootMsgHandlerGetPin, requestOf(inContext).handler);
  TYKO_LOG(CORE, VERBOSE, "-bootGetPinCB\n");
  return call.error();
}

TYKO_Error bootGetNssCB(uint8_t* outBuffer, uint32_t inBufferSize, uint32_t* outLength, void* inContext) {
  if (!s_proxy.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+bootGetNssCB\n");
  JavaCall call(s_proxy);
  const jbyteArray buffer = call.zeroedBytes(inBufferSize);
  const jint length = call.callInt(&s_bootMsgHandlerGetNss, requestOf(inContext).handler, buffer);
  *outLength = tyko::clampCount(length, inBufferSize);
  call.copyOut(buffer, outBuffer, *outLength);
  TYKO_LOG(CORE, VERBOSE, "-bootGetNssCB\n");
  // As an empty secret, a negative length would accept a MAC that anybody can compute.
  return length < 0 ? TYKO_ERR_UNSPECIFIED : call.error();
}

TYKO_Error bootGetAddrTypeCB(const char* inAddress, const char** outType, void* inContext) {
  if (!s_proxy.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+bootGetAddrTypeCB\n");
  JavaCall call(s_proxy);
  const jint type = call.callInt(&s_bootMsgHandlerGetAddrType, requestOf(inContext).handler, call.string(inAddress));
  TYKO_PL_IU32toa(static_cast<uint32_t>(type), s_addrType, 10);
  *outType = s_addrType;
  TYKO_LOG(CORE, VERBOSE, "-bootGetAddrTypeCB\n");
  return call.error();
}

constexpr TYKO_BootCallbacks kBootCallbacks{bootGetPinCB, bootGetNssCB, bootGetAddrTypeCB};

TYKO_Error notifyNIAMsgHandler(TRG_UiMode inUiMode, uint16_t inVersion, const uint8_t* inVendorData,
                               uint16_t inVendorDataLength, TYKO_SessionContext* inContext) {
  if (!s_proxy.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+notifyNIAMsgHandler (%d)\n", inVendorDataLength);
  const TYKO_JniSessionData request = requestOf(inContext);
  JavaCall call(s_proxy);
  const jbyteArray vendorData = inVendorData != nullptr ? call.bytes(inVendorData, inVendorDataLength) : nullptr;
  call.callVoid(&s_niaHandlerNotify, request.handler, static_cast<jint>(inUiMode), static_cast<jshort>(inVersion),
                vendorData, request.initiator);
  TYKO_LOG(CORE, VERBOSE, "-notifyNIAMsgHandler\n");
  return call.error();
}

// Values may be secrets, so nothing is logged. The document's closing call has no path, and does not reach Java.
TYKO_Error cpNotify(const char* inPath, const char* inValue, bool inIsW7) {
  if (!s_proxy.isRegistered()) return TYKO_ERR_OK;
  if (inPath == nullptr || inValue == nullptr) return TYKO_ERR_NO_MEMORY;
  JavaCall call(s_proxy);
  call.callVoid(&s_cpNotify, call.string(inPath), call.string(inValue), inIsW7);
  return call.error();
}

// Makes the context of a session request and has `inTrigger` queue it. A refusal is thrown, and returned. Once the
// request is queued the host thread may free the context at any moment.
template <typename Trigger>
TYKO_Error requestSession(const tyko::NativeArguments& inArguments, jobject inInitiator, jobject inHandler,
                          Trigger inTrigger) {
  TYKO_SessionContext* context = inArguments.failed() ? nullptr : createSessionContext(inInitiator, inHandler);
  TYKO_Error result = inArguments.error() == TYKO_ERR_INVALID_INPUT ? TYKO_ERR_INVALID_CALL : TYKO_ERR_NO_MEMORY;
  if (context != nullptr) result = inTrigger(context);
  if (result != TYKO_ERR_OK) destroySessionContext(&context);
  JNU_throw(result);
  return result;
}

// The same, with the traces of the requests that the device makes itself.
template <typename Trigger>
void requestDeviceSession(const char* inNative, const tyko::NativeArguments& inArguments, jobject inInitiator,
                          jobject inHandler, Trigger inTrigger) {
  const TYKO_Error result = requestSession(inArguments, inInitiator, inHandler, [&](TYKO_SessionContext* inContext) {
    TYKO_LOG(CORE, INFO, "context->initiatorId = (%p) %s \n", static_cast<void*>(inContext->initiatorId),
             inContext->initiatorId);
    TYKO_LOG(CORE, VERBOSE, "\t context = %p\n", static_cast<void*>(inContext));
    return inTrigger(inContext);
  });
  TYKO_LOG(CORE, VERBOSE, "-TykoProxy_%s (result=0x%x\n", inNative, result);
}

TYKO_Error traced(const char* inFunction, TYKO_Error inResult) {
  // The turn that carried out the stop ends while another thread destroys the engine, and the logger with it.
  if (const tyko::CoreCall core; core) TYKO_LOG(CORE, VERBOSE, "%s() returned 0x%x\n", inFunction, inResult);
  return inResult;
}

}  // namespace

TYKO_NATIVE jint JNI_OnLoad(JavaVM* inVm, void*) { return JNU_SetJVM(inVm); }

TYKO_NATIVE void JNI_OnUnload(JavaVM*, void*) {}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass,
                      {&s_niaHandlerNotify, &s_bootMsgHandlerGetAddrType, &s_bootMsgHandlerGetNss,
                       &s_bootMsgHandlerGetPin, &s_cpNotify});
}

// A refused call changes nothing: the engine that exists keeps its wake-up object and its callbacks.
TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy__1create(JNIEnv* inEnv, jobject inThis, jobject inHostThread) {
  jobject thread = inHostThread != nullptr ? inEnv->NewGlobalRef(inHostThread) : nullptr;
  TYKO_Error result = thread == nullptr && inHostThread != nullptr ? TYKO_ERR_NO_MEMORY : TYKO_create(thread);
  if (result == TYKO_ERR_OK && !s_proxy.setObject(inEnv, inThis)) {
    TYKO_destroy();
    result = TYKO_ERR_NO_MEMORY;
  }
  if (result == TYKO_ERR_OK && thread != nullptr) std::swap(thread, s_thread);
  tyko::deleteGlobalRef(inEnv, thread);
  inEnv->ExceptionClear();
  return result;
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy__1destroy(JNIEnv* inEnv, jobject) {
  // Until the engine has stopped, the host thread may still be making a descriptor object. Refused inside a run turn,
  // the engine keeps what it calls.
  if (TYKO_destroy() != TYKO_ERR_OK) return;
  TYKO_JCore_terminateJDD(inEnv);
  s_proxy.setObject(inEnv, nullptr);
  tyko::deleteGlobalRef(inEnv, std::exchange(s_thread, nullptr));
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy_start(JNIEnv*, jobject) { return traced("TYKO_start", TYKO_start()); }

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy_run(JNIEnv*, jobject) { return traced("TYKO_run", TYKO_run()); }

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_stop(JNIEnv*, jobject) {
  TYKO_stop();
  TYKO_LOG(CORE, VERBOSE, "TYKO_stop()\n");
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy_cancelSession(JNIEnv*, jobject) {
  return traced("TYKO_cancelSession", TYKO_cancelSession());
}

TYKO_NATIVE jstring Java_com_ostrel_tyko_TykoProxy_getVersion(JNIEnv* inEnv, jobject) {
  return tyko::newJavaString(inEnv, TYKO_getVersion());
}

TYKO_NATIVE jboolean Java_com_ostrel_tyko_TykoProxy_isIdle(JNIEnv*, jobject) { return TYKO_isIdle(); }

TYKO_NATIVE jstring Java_com_ostrel_tyko_TykoProxy_getCurrentAccount(JNIEnv* inEnv, jobject) {
  return tyko::newJavaString(inEnv, TYKO_CORE_copyCurrentAccount().get());
}

// The engine takes no message for a session that the device starts.
TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_triggerDMSession(JNIEnv* inEnv, jobject, jstring inAccount,
                                                                 jstring inAlertType, jbyteArray, jobject inInitiator) {
  TYKO_LOG(CORE, VERBOSE, "+TykoProxy_triggerDMSession\n");
  tyko::NativeArguments arguments(inEnv);
  const char* account = arguments.optionalText(inAccount);
  const char* alertType = arguments.optionalText(inAlertType);
  requestDeviceSession("triggerDMSession", arguments, inInitiator, nullptr, [&](TYKO_SessionContext* inContext) {
    return TYKO_triggerDMSession(account, alertType, nullptr, 0, inContext);
  });
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_triggerReportSession(JNIEnv* inEnv, jobject, jstring inSourceUri,
                                                                     jint inResultCode, jstring inAccount,
                                                                     jstring inAlertType, jstring inCorrelator,
                                                                     jobject inInitiator) {
  TYKO_LOG(CORE, VERBOSE, "+TykoProxy_triggerReportSession\n");
  tyko::NativeArguments arguments(inEnv);
  const char* sourceUri = arguments.optionalText(inSourceUri);
  const char* account = arguments.optionalText(inAccount);
  const char* alertType = arguments.optionalText(inAlertType);
  const char* correlator = arguments.optionalText(inCorrelator);
  // This native reports an argument that could not be read as TYKO_ERR_NO_MEMORY, not as the VM's error.
  inEnv->ExceptionClear();
  requestDeviceSession("triggerReportSession", arguments, inInitiator, nullptr, [&](TYKO_SessionContext* inContext) {
    return TYKO_triggerReportSession(sourceUri, inResultCode, account, alertType, correlator, inContext);
  });
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_triggerBootstrapSession(JNIEnv* inEnv, jobject, jstring inAccount,
                                                                        jint inProfile, jint inSecurity, jstring inMac,
                                                                        jbyteArray inMessage, jint inLength,
                                                                        jobject inHandler, jobject inInitiator) {
  TYKO_LOG(CORE, VERBOSE, "+TykoProxy_triggerBootstrapSession\n");
  TYKO_LOG(CORE, VERBOSE,
           " account = %p, profile = %d, security = %d, message = %p, len = %d, handler =%p, initiator =%p\n",
           static_cast<void*>(inAccount), inProfile, inSecurity, static_cast<void*>(inMessage), inLength,
           static_cast<void*>(inHandler), static_cast<void*>(inInitiator));
  // With the MAC and the message, a short PIN is quickly found.
  TYKO_LOG(CORE, VERBOSE, "mac = %s\n", inMac != nullptr ? "(present)" : "(null)");
  tyko::NativeArguments arguments(inEnv);
  const char* account = arguments.optionalText(inAccount);
  const char* mac = arguments.optionalText(inMac);
  const uint8_t* message = arguments.bytes(inMessage, inLength);
  requestDeviceSession(
      "triggerBootstrapSession", arguments, inInitiator, inHandler, [&](TYKO_SessionContext* inContext) {
        return TYKO_triggerBootstrapSession(account, inProfile, inSecurity, mac, message,
                                            static_cast<uint32_t>(inLength), &kBootCallbacks, inContext, inContext);
      });
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_triggerNIADmSession(JNIEnv* inEnv, jobject, jbyteArray inMessage,
                                                                    jint inLength, jobject inInitiator,
                                                                    jobject inHandler) {
  TYKO_LOG(CORE, VERBOSE, "+TykoProxy_triggerNIADmSession (initiator=%p)\n", static_cast<void*>(inInitiator));
  tyko::NativeArguments arguments(inEnv);
  const uint8_t* message = arguments.bytes(inMessage, inLength);
  const TYKO_Error result = requestSession(arguments, inInitiator, inHandler, [&](TYKO_SessionContext* inContext) {
    TYKO_LOG(CORE, VERBOSE, "\t input context = %p\n", static_cast<void*>(inContext));
    TYKO_LOG(CORE, VERBOSE, "\t input context initiator id = %s\n", inContext->initiatorId);
    return traced("\t TYKO_triggerNIADMSession",
                  TYKO_triggerNIADMSession(message, static_cast<uint32_t>(inLength), notifyNIAMsgHandler, inContext));
  });
  if (result == TYKO_ERR_OK) TYKO_LOG(CORE, VERBOSE, "-TykoProxy_triggerNIADmSession\n");
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_notifyNIASessionProceed(JNIEnv*, jobject) {
  JNU_throw(traced("TYKO_notifyNIASessionProceed", TYKO_notifyNIASessionProceed()));
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_notifyDLSessionProceed(JNIEnv*, jobject) {
  JNU_throw(traced("TYKO_notifyDLSessionProceed", TYKO_notifyDLSessionProceed()));
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_notifyUserPinSet(JNIEnv* inEnv, jobject, jstring inPin,
                                                                 jboolean inAccepted) {
  tyko::NativeArguments arguments(inEnv);
  const char* pin = arguments.optionalText(inPin);
  inEnv->ExceptionClear();
  JNU_throw(arguments.failed() ? arguments.error()
                               : traced("TYKO_notifyUserPinSet", TYKO_notifyUserPinSet(pin, inAccepted)));
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy_getSessionEnableMode(JNIEnv*, jobject) {
  return static_cast<jint>(TYKO_getSessionEnableMode());
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoProxy__1setSessionEnableMode(JNIEnv*, jobject, jint inMode) {
  return TYKO_setSessionEnableMode(static_cast<TYKO_SessionEnableMode>(inMode));
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_registerCP(JNIEnv*, jobject) {
  TYKO_registerCPObserver(cpNotify);
  TYKO_LOG(CORE, VERBOSE, "TYKO_registerCP()\n");
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_setDefaultLogLevel(JNIEnv*, jobject, jint inLevel) {
  TYKO_UTL_Logger_setDefaultLevel(thresholdOf(inLevel));
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoProxy_setComponentLogLevel(JNIEnv*, jobject, jint inComponent, jint inLevel) {
  TYKO_UTL_Logger_setComponentLevel(inComponent, thresholdOf(inLevel));
}
