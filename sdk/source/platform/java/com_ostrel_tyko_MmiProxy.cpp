// Screens and progress, served by a Java MmiProxy, and the natives through which it answers.
#include "tyko/platform_mmi.h"
#include "tyko_jni_arguments.h"
#include "tyko_jni_service.h"
#include "tyko_jni_trace.h"
#include "tyko_utl_str.h"

using tyko::JavaCall;
using tyko::traceService;

namespace {

tyko::JavaService s_mmi;
tyko::JavaMethod s_displayInfoMsg{"displayInfoMsg", "(Ljava/lang/String;III)I"};
tyko::JavaMethod s_displayConfirmation{"displayConfirmation", "(Ljava/lang/String;III)I"};
tyko::JavaMethod s_displayInputQuery{"displayInputQuery", "(Ljava/lang/String;IIIIILjava/lang/String;)I"};
tyko::JavaMethod s_displayChoiceList{"displayChoiceList", "(Ljava/lang/String;II[Ljava/lang/String;IZ)I"};
tyko::JavaMethod s_updateProgress{"updateProgress", "(II)V"};

// An answer may arrive while the engine stops, so the stop only lowers the flag and leaves the slots readable.
TYKO_MMI_Observer s_observer;
std::atomic<bool> s_hasObserver;

template <typename Slot, typename... Arguments>
void answer(Slot TYKO_MMI_Observer::*inSlot, Arguments... inArguments) {
  if (s_hasObserver && s_observer.*inSlot != nullptr) (s_observer.*inSlot)(inArguments...);
}

// Every display method starts with the screen's text and times. A screen that threw will never be answered.
template <typename... Arguments>
TYKO_MMI_Result display(JavaCall& ioCall, const tyko::JavaMethod& inMethod, const TYKO_MMI_ScreenContext& inScreen,
                        Arguments... inArguments) {
  const jint result = ioCall.callInt(&inMethod, ioCall.string(inScreen.displayText), inScreen.minDisplayTime,
                                     inScreen.maxDisplayTime, inArguments...);
  return ioCall.failed() ? TYKO_MMI_FAILED : result;
}

}  // namespace

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(
      inEnv, inClass,
      {&s_displayInfoMsg, &s_displayConfirmation, &s_displayInputQuery, &s_displayChoiceList, &s_updateProgress});
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_initNative(JNIEnv* inEnv, jobject inThis) {
  s_mmi.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_destroy(JNIEnv* inEnv, jobject) { s_mmi.setObject(inEnv, nullptr); }

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyInfoMsgClosed(JNIEnv*, jobject) {
  answer(&TYKO_MMI_Observer::notifyInfoMsgClosed);
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyConfirmationResult(JNIEnv*, jobject, jboolean inAccepted) {
  answer(&TYKO_MMI_Observer::notifyConfirmationResult, inAccepted != JNI_FALSE);
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyInputResult(JNIEnv* inEnv, jobject, jstring inText) {
  tyko::NativeArguments arguments(inEnv);
  const char* text = arguments.optionalText(inText);
  if (arguments.failed()) return JNU_throw(arguments.error());
  answer(&TYKO_MMI_Observer::notifyInputQueryResult, text);
}

// Hosts link to this spelling.
TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyChoicelistSeclectionResult(JNIEnv*, jobject,
                                                                                    jint inSelection) {
  traceService(TYKO_LOG_VERBOSE, "MmiProxy_NotifyChoiceListResult (selection=%04x)\n", inSelection);
  answer(&TYKO_MMI_Observer::notifyChoiceListQueryResult, static_cast<uint32_t>(inSelection));
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyCancelEvent(JNIEnv*, jobject) {
  answer(&TYKO_MMI_Observer::notifyCanceled);
}

TYKO_NATIVE void Java_com_ostrel_tyko_MmiProxy_tykoNotifyTimeoutEvent(JNIEnv*, jobject) {
  answer(&TYKO_MMI_Observer::notifyTimeoutEvent);
}

bool TYKO_MMI_PL_init(const TYKO_MMI_Observer* inObserver) {
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_init\n");
  s_observer = *inObserver;
  s_hasObserver = true;
  return true;
}

void TYKO_MMI_PL_term() {
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_term\n");
  s_hasObserver = false;
}

TYKO_MMI_Result TYKO_MMI_PL_infoMessage(const TYKO_MMI_ScreenContext* inScreen, TYKO_MMI_InfoKind inKind) {
  if (!s_mmi.isRegistered()) return TYKO_MMI_OK;
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_infoMessage, text is %s\n", tyko::orNullWord(inScreen->displayText));
  JavaCall call(s_mmi);
  return display(call, s_displayInfoMsg, *inScreen, static_cast<jint>(inKind));
}

TYKO_MMI_Result TYKO_MMI_PL_confirmationQuery(const TYKO_MMI_ScreenContext* inScreen, int32_t inDefault) {
  if (!s_mmi.isRegistered()) return TYKO_MMI_OK;
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_confirmationQuery\n");
  JavaCall call(s_mmi);
  // Java counts from 0 for no default.
  return display(call, s_displayConfirmation, *inScreen, inDefault + 1);
}

TYKO_MMI_Result TYKO_MMI_PL_inputQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_InputQueryInfo* inQuery) {
  if (!s_mmi.isRegistered()) return TYKO_MMI_OK;
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_inputQuery\n");
  JavaCall call(s_mmi);
  return display(call, s_displayInputQuery, *inScreen, inQuery->inputType, inQuery->echoType, inQuery->maxLength,
                 call.string(inQuery->defaultText));
}

TYKO_MMI_Result TYKO_MMI_PL_choiceListQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_ChoiceList* inList) {
  TYKO_MMI_Result result = TYKO_MMI_FAILED;
  if (s_mmi.isRegistered()) {
    traceService(TYKO_LOG_VERBOSE, "+TYKO_MMI_PL_choiceListQuery (%u items)\n", inList->itemCount);
    JavaCall call(s_mmi);
    result = display(call, s_displayChoiceList, *inScreen, call.strings({inList->items, inList->itemCount}),
                     inList->defaultSelection, inList->isMultipleSelection);
  }
  traceService(TYKO_LOG_VERBOSE, "-TYKO_MMI_PL_choiceListQuery (result=%x)\n", result);
  return result;
}

void TYKO_MMI_PL_updateProgress(uint32_t inCurrent, uint32_t inTotal) {
  if (!s_mmi.isRegistered()) return;
  traceService(TYKO_LOG_VERBOSE, "TYKO_MMI_PL_updateProgress (%u of %u)\n", inCurrent, inTotal);
  JavaCall(s_mmi).callVoid(&s_updateProgress, inCurrent, inTotal);
}
