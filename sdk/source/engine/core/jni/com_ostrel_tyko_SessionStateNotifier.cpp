// Passes the starts and ends of sessions on to a Java SessionStateNotifier.
#include "tyko_jni_service.h"
#include "tyko_jni_session.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_str.h"

namespace {

tyko::JavaService s_notifier;
tyko::JavaMethod s_notifyWithInitiator{"notify", "(IIILcom/ostrel/tyko/SessionInitiator;)V"};
tyko::JavaMethod s_notifyWithId{"notify", "(IIILjava/lang/String;)V"};

bool isFromJava(const TYKO_SessionContext* inContext) {
  return inContext != nullptr && inContext->initiatorId != nullptr &&
         TYKO_PL_strcmp(inContext->initiatorId, kJniInitiatorId) == 0;
}

void sessionStateNotify(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError, uint32_t,
                        TYKO_SessionContext** ioContext) {
  if (!s_notifier.isRegistered()) return;
  TYKO_LOG(CORE, VERBOSE, "+sessionStateNotify (ioContext=%p)\n", static_cast<void*>(ioContext));
  const TYKO_SessionContext* context = ioContext != nullptr ? *ioContext : nullptr;
  const char* id = context != nullptr ? context->initiatorId : nullptr;
  const jint type = inType, state = inState, lastError = inLastError;

  tyko::JavaCall call(s_notifier);
  if (isFromJava(context)) {
    TYKO_LOG(CORE, VERBOSE, "\t This is a JNI initiator\n");
    call.callVoid(&s_notifyWithInitiator, type, state, lastError, sessionDataOf(context).initiator);
    if (inState != TYKO_SESSION_STATE_STARTED && context->data != nullptr) {
      TYKO_LOG(CORE, VERBOSE, "\t destroy context %p\n", context->data);
      destroySessionContext(ioContext);
    }
  } else {
    TYKO_LOG(CORE, VERBOSE, "\t This is a native initiator (%s)\n", tyko::orEmpty(id));
    TYKO_LOG(CORE, VERBOSE, "\t calling Java SSC notify(string)\n");
    call.callVoid(&s_notifyWithId, type, state, lastError, call.string(id));
  }
  TYKO_LOG(CORE, VERBOSE, "-sessionStateNotify\n");
}

}  // namespace

// Each method is looked up whether or not the other exists. The error of a missing one reaches the caller.
TYKO_NATIVE void Java_com_ostrel_tyko_SessionStateNotifier_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass, {&s_notifyWithInitiator});
  const tyko::LocalRef firstError(inEnv, inEnv->ExceptionOccurred());
  inEnv->ExceptionClear();
  if (tyko::lookUpMethods(inEnv, inClass, {&s_notifyWithId}) && firstError) inEnv->Throw(firstError.get());
}

TYKO_NATIVE jint Java_com_ostrel_tyko_SessionStateNotifier_initInstance(JNIEnv* inEnv, jobject inThis) {
  if (!s_notifier.setObject(inEnv, inThis)) return TYKO_ERR_NO_MEMORY;
  return TYKO_registerSessionStateObserver(sessionStateNotify);
}

// The observer stays registered with the engine, and does nothing from now on.
TYKO_NATIVE void Java_com_ostrel_tyko_SessionStateNotifier_terminate(JNIEnv* inEnv, jobject) {
  s_notifier.setObject(inEnv, nullptr);
}
