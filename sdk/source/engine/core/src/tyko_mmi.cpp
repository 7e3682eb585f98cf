#include "tyko_mmi.h"

#include "hux_mmi_answer.h"
#include "tyko/trigger.h"
#include "tyko_core_context.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

// The pieces of the next screen.
struct TYKO_MMI_Context {
  OwnedText text;
  Vector<OwnedText> options;
  Vector<const char*> optionTexts;  // the same, as the platform takes them
  uint32_t defaultSelection = 0;
  uint32_t maxProgress = 0;
};

struct TYKO_MMI_Glue {
  // An answer is stored in one step, and not while the engine's contexts are freed.
  OwnedMutex answerMutex;
  bool isListening = false;

  TYKO_MMI_Context next = {};
};

namespace {

TYKO_MMI_Context& TYKO_MMI_getContext() { return TYKO_CORE_Context_get()->mmi->next; }

TYKO_MMI_Result dropScreen(TYKO_MMI_Result inFailure) {
  TYKO_MMI_getContext() = {};
  return inFailure;
}

void setListening(bool inIsListening) {
  TYKO_MMI_Glue& mmi = *TYKO_CORE_Context_get()->mmi;
  const LockGuard guard(mmi.answerMutex);
  mmi.isListening = inIsListening;
}

TYKO_Error TYKO_MMI_triggerCommand(TYKO_MMI_Command inCode, const char* inText = nullptr,
                                   std::optional<uint32_t> inSelection = std::nullopt) {
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  if (const LockGuard guard(core->mmi->answerMutex); core->mmi->isListening) {
    if (inText != nullptr) MMI_HUX_setUserDetails(inText);
    if (inSelection) MMI_HUX_setSelection(*inSelection);
    MMI_HUX_command(inCode);
  }
  return TYKO_notifyMMIEvent();
}

TYKO_Error TYKO_MMI_Observer_notifyInfoMsgClosed() { return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_ACCEPTED); }

TYKO_Error TYKO_MMI_Observer_notifyConfirmationResult(bool inAccepted) {
  return TYKO_MMI_triggerCommand(inAccepted ? TYKO_MMI_COMMAND_ACCEPTED : TYKO_MMI_COMMAND_DECLINED);
}

TYKO_Error TYKO_MMI_Observer_notifyInputQueryResult(const char* inText) {
  return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_ACCEPTED, inText);
}

TYKO_Error TYKO_MMI_Observer_notifyChoiceListQueryResult(uint32_t inBits) {
  return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_ACCEPTED, nullptr, inBits);
}

TYKO_Error TYKO_MMI_Observer_notifyCanceled() { return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_CANCELLED); }

TYKO_Error TYKO_MMI_Observer_notifyTimeoutEvent() { return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_TIMED_OUT); }

TYKO_Error TYKO_MMI_Observer_notifyMmiUnavailable() { return TYKO_MMI_triggerCommand(TYKO_MMI_COMMAND_UNAVAILABLE); }

constexpr TYKO_MMI_Observer kObserver = {
    .notifyInfoMsgClosed = TYKO_MMI_Observer_notifyInfoMsgClosed,
    .notifyConfirmationResult = TYKO_MMI_Observer_notifyConfirmationResult,
    .notifyInputQueryResult = TYKO_MMI_Observer_notifyInputQueryResult,
    .notifyChoiceListQueryResult = TYKO_MMI_Observer_notifyChoiceListQueryResult,
    .notifyCanceled = TYKO_MMI_Observer_notifyCanceled,
    .notifyTimeoutEvent = TYKO_MMI_Observer_notifyTimeoutEvent,
    .notifyMmiUnavailable = TYKO_MMI_Observer_notifyMmiUnavailable,
};

}  // namespace

TYKO_Error TYKO_MMI_init() {
  OwnedMutex mutex(TYKO_UTL_Mutex_create());
  if (!mutex) return TYKO_ERR_NO_MEMORY;
  const TYKO_MMI_Glue* mmi = TYKO_CORE_Context_get()->mmi = make<TYKO_MMI_Glue>(std::move(mutex)).release();
  return mmi != nullptr ? MMI_HUX_init() : TYKO_ERR_NO_MEMORY;
}

void TYKO_MMI_term() {
  MMI_HUX_term();
  destroy(std::exchange(TYKO_CORE_Context_get()->mmi, nullptr));
}

bool HUX_MMI_init() {
  setListening(true);
  return TYKO_MMI_PL_init(&kObserver);
}

void HUX_MMI_term() {
  setListening(false);
  TYKO_MMI_PL_term();
}

TYKO_MMI_Result HUX_MMI_setDisplayText(const char* inText) {
  if (inText != nullptr && !assignText(TYKO_MMI_getContext().text, inText)) return dropScreen(TYKO_MMI_TEXT_TOO_LONG);
  return TYKO_MMI_OK;
}

TYKO_MMI_Result HUX_MMI_setOptionList(const char* const* inOptions, uint32_t inDefaultSelection, uint32_t inCount) {
  if (inCount == 0) return TYKO_MMI_OK;
  TYKO_MMI_Context& screen = TYKO_MMI_getContext();
  screen.options.clear();
  screen.optionTexts.clear();
  screen.defaultSelection = inDefaultSelection;
  for (const char* option : std::span(inOptions, inCount)) {
    OwnedText copy;
    if (!assignText(copy, option)) return dropScreen(TYKO_MMI_TOO_MANY_OPTIONS);
    if (!screen.optionTexts.push(copy.get()) || !screen.options.push(std::move(copy)))
      return dropScreen(TYKO_MMI_FAILED);
  }
  return TYKO_MMI_OK;
}

TYKO_MMI_Result HUX_MMI_setScreen(E_ScreenId inScreen, const HUX_MMI_ScreenOptions& inOptions) {
  const TYKO_MMI_Context pieces = std::exchange(TYKO_MMI_getContext(), {});
  const TYKO_MMI_ScreenContext screen = {pieces.text.get(), inOptions.minDisplayTime, inOptions.maxDisplayTime};
  switch (inScreen) {
    case E_ScreenId_Opening:
      return TYKO_MMI_PL_infoMessage(&screen, TYKO_MMI_INFO_OPENING);
    case E_ScreenId_Message:
      return TYKO_MMI_PL_infoMessage(&screen, TYKO_MMI_INFO_SERVER_MESSAGE);
    case E_ScreenId_Closing:
      return TYKO_MMI_PL_infoMessage(&screen, TYKO_MMI_INFO_CLOSING);
    case E_ScreenId_Confirmation:
      return TYKO_MMI_PL_confirmationQuery(&screen, inOptions.defaultAnswer - HUX_MMI_DEFAULT_NO);
    case E_ScreenId_TextInput: {
      const TYKO_MMI_InputQueryInfo query = {inOptions.inputType, inOptions.echoType, inOptions.maxInputLength,
                                             inOptions.defaultText};
      return TYKO_MMI_PL_inputQuery(&screen, &query);
    }
    case E_ScreenId_SingleChoice:
    case E_ScreenId_MultipleChoice: {
      const TYKO_MMI_ChoiceList list = {pieces.optionTexts.begin(), static_cast<uint32_t>(pieces.optionTexts.size()),
                                        pieces.defaultSelection, inScreen == E_ScreenId_MultipleChoice};
      return TYKO_MMI_PL_choiceListQuery(&screen, &list);
    }
  }
  TYKO_LOG(CORE, ERROR, "Unhandled ScreenId %u\n", inScreen);
  return TYKO_MMI_FAILED;
}

void HUX_MMI_setMaxProgress(uint32_t inMaximum) {
  TYKO_MMI_getContext().maxProgress = inMaximum;
  HUX_MMI_setCurrentProgress(0);
}

void HUX_MMI_setCurrentProgress(uint32_t inCurrent) {
  TYKO_MMI_PL_updateProgress(inCurrent, TYKO_MMI_getContext().maxProgress);
}
