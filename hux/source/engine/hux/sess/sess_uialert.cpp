#include "sess_uialert.h"

#include "hux_mmi_answer.h"
#include "sess_context.h"
#include "sess_helpers.h"
#include "sess_utils.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_mmi.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// The items of an alert that asks the user.
constexpr size_t kOptionsItem = 0;
constexpr size_t kDisplayItem = 1;
constexpr size_t kFirstChoiceItem = 2;

// One for each bit of a selection.
constexpr uint32_t kMaxChoices = 32;

// By alert code, from kAlertDisplay on.
constexpr E_ScreenId kScreens[] = {E_ScreenId_Message, E_ScreenId_Confirmation, E_ScreenId_TextInput,
                                   E_ScreenId_SingleChoice, E_ScreenId_MultipleChoice};

struct SESS_UIAlertOptions {
  HUX_MMI_ScreenOptions screen{};
  OwnedText defaultText;
  uint32_t defaultSelection = 0;
};

bool hasChoices(const SessCmd& inAlert) {
  return inAlert.alertCode == kAlertSingleChoice || inAlert.alertCode == kAlertMultipleChoice;
}

// ---- The option text, such as "MINDT=10&DR=1" ----

// A time or a length above the largest int is malformed: a host in Java takes each as an int, and a count must not
// reach it as a negative one.
TYKO_Error parseNumberOption(std::string_view inValue, uint32_t& outNumber) {
  const std::optional<uint32_t> number = parseNumber(inValue);
  if (!number || *number > INT32_MAX) return TYKO_ERR_UI_BAD_OPTION;
  outNumber = *number;
  return TYKO_ERR_OK;
}

// The letter's place among `inLetters`, counted from 1.
TYKO_Error parseLetterOption(std::string_view inValue, std::string_view inLetters, uint32_t& outPlace) {
  const size_t place = inLetters.find(inValue);
  if (inValue.size() != 1 || place == std::string_view::npos) return TYKO_ERR_UI_BAD_OPTION;
  outPlace = static_cast<uint32_t>(place + 1);
  return TYKO_ERR_OK;
}

// Numbers of choices, with anything between them.
TYKO_Error parseDefaultChoices(std::string_view inValue, uint32_t& ioSelection) {
  ByteReader reader(inValue);
  do {
    const std::string_view digits = reader.takeWhile([](char inChar) { return inChar >= '0' && inChar <= '9'; });
    uint32_t choice = 0;
    if (!digits.empty()) TYKO_TRY(parseNumberOption(digits, choice));
    if (choice > kMaxChoices) return TYKO_ERR_UI_BAD_OPTION;
    if (choice != 0) ioSelection |= 1u << (choice - 1);
  } while (reader.skip(1));
  return TYKO_ERR_OK;
}

TYKO_Error parseDefaultResponse(std::string_view inValue, const SessCmd& inAlert, SESS_UIAlertOptions& ioOptions) {
  if (hasChoices(inAlert)) return parseDefaultChoices(inValue, ioOptions.defaultSelection);
  if (inAlert.alertCode == kAlertTextInput) {
    ioOptions.defaultText = copyText(inValue);
    if (!ioOptions.defaultText) return TYKO_ERR_NO_MEMORY;
    decodeRFC2396format(ioOptions.defaultText.get(), ioOptions.defaultText.get());
    ioOptions.screen.defaultText = ioOptions.defaultText.get();
    return TYKO_ERR_OK;
  }
  if (inAlert.alertCode != kAlertConfirm || inValue.size() != 1) return TYKO_ERR_UI_BAD_OPTION;
  ioOptions.screen.defaultAnswer = inValue == "0" ? HUX_MMI_DEFAULT_NO : HUX_MMI_DEFAULT_YES;
  return TYKO_ERR_OK;
}

TYKO_Error processOption(std::string_view inName, std::string_view inValue, const SessCmd& inAlert,
                         SESS_UIAlertOptions& ioOptions) {
  HUX_MMI_ScreenOptions& screen = ioOptions.screen;
  if (inValue.empty()) return TYKO_ERR_UI_BAD_OPTION;
  if (inName == "MINDT") return parseNumberOption(inValue, screen.minDisplayTime);
  if (inName == "MAXDT") return parseNumberOption(inValue, screen.maxDisplayTime);
  if (inName == "MAXLEN") return parseNumberOption(inValue, screen.maxInputLength);
  if (inName == "ET") return parseLetterOption(inValue, "TP", screen.echoType);
  if (inName == "IT") return parseLetterOption(inValue, "ANDTPI", screen.inputType);
  if (inName == "DR") return parseDefaultResponse(inValue, inAlert, ioOptions);
  return TYKO_ERR_UI_BAD_OPTION;
}

// A malformed option ends the reading without failing it: the options before it hold.
TYKO_Error processOptionsItem(SessCmd& ioAlert, SESS_UIAlertOptions& outOptions) {
  SessItem& item = ioAlert.items[kOptionsItem];
  TYKO_TRY(decodeItemData(item));
  ByteReader reader(item.bytes());
  TYKO_Error result = TYKO_ERR_OK;
  for (std::string_view name; result == TYKO_ERR_OK && reader.takeUntil('=', &name);) {
    result = processOption(name, reader.takeField('&'), ioAlert, outOptions);
  }
  return result == TYKO_ERR_UI_BAD_OPTION ? TYKO_ERR_OK : result;
}

// ---- The screen ----

// The texts stay the items'.
TYKO_Error prepareChoices(SessItems& ioItems, const char* (&outTexts)[kMaxChoices], uint32_t& outCount) {
  if (ioItems.size() <= kFirstChoiceItem) return TYKO_ERR_UI_MISSING_ITEM;
  if (ioItems.size() - kFirstChoiceItem > kMaxChoices) return TYKO_ERR_UI_TOO_MANY_CHOICES;
  for (size_t i = kFirstChoiceItem; i < ioItems.size(); ++i) {
    TYKO_TRY(decodeItemData(ioItems[i]));
    const char* text = dataToStr(ioItems[i].data);
    if (text == nullptr) return TYKO_ERR_UI_BAD_CHOICE;
    outTexts[outCount++] = text;
  }
  return TYKO_ERR_OK;
}

// Hands the alert's texts to the core, and reads its options.
TYKO_Error prepareScreen(SessCmd& ioAlert, SESS_UIAlertOptions& outOptions) {
  if (ioAlert.items.size() <= kDisplayItem) return TYKO_ERR_UI_MISSING_ITEM;
  TYKO_TRY(processOptionsItem(ioAlert, outOptions));
  SessItem& display = ioAlert.items[kDisplayItem];
  TYKO_TRY(decodeItemData(display));
  if (hasChoices(ioAlert)) {
    const char* choices[kMaxChoices];
    uint32_t count = 0;
    TYKO_TRY(prepareChoices(ioAlert.items, choices, count));
    if (HUX_MMI_setOptionList(choices, outOptions.defaultSelection, count) != TYKO_MMI_OK) return TYKO_ERR_UNSPECIFIED;
  }
  return HUX_MMI_setDisplayText(dataToStr(display.data)) == TYKO_MMI_OK ? TYKO_ERR_OK : TYKO_ERR_UNSPECIFIED;
}

// ---- The answer. These return the alert's status. ----

// The choices and the entered text go back to the server in the items that have the status 200.
uint32_t acceptAnswer(SessCmd& ioAlert, const SESS_UserResponse& inResponse) {
  if (hasChoices(ioAlert)) {
    uint32_t selection = inResponse.selection.value_or(0);
    for (size_t i = kFirstChoiceItem; i < ioAlert.items.size(); ++i, selection >>= 1) {
      ioAlert.items[i].resultCode = (selection & 1) != 0 ? kStatusOk : kStatusNotModified;
    }
  } else if (ioAlert.alertCode == kAlertTextInput) {
    SessItem& display = ioAlert.items[kDisplayItem];
    if (inResponse.isTextLost || !display.data.emplace().assign(orEmpty(inResponse.text.get()))) {
      return kStatusCommandFailed;
    }
    display.resultCode = kStatusOk;
  }
  return kStatusOk;
}

uint32_t takeAnswer(SessCmd& ioAlert) {
  const SESS_UserResponse response = getUserResponse();
  switch (response.code) {
    case TYKO_MMI_COMMAND_ACCEPTED:
      return acceptAnswer(ioAlert, response);
    case TYKO_MMI_COMMAND_DECLINED:
      return kStatusNotModified;
    case TYKO_MMI_COMMAND_CANCELLED:
      return kStatusCancelled;
    case TYKO_MMI_COMMAND_TIMED_OUT:
      return kStatusTimeout;
    case TYKO_MMI_COMMAND_UNAVAILABLE:
      return kStatusNotAllowed;
    default:
      return kStatusCommandFailed;
  }
}

// ---- The alerts. Each sets the status and returns the result. ----

TYKO_Error finishUIAlert(SessCmd& ioAlert) {
  if (ioAlert.resultCode == kStatusOk) ioAlert.resultCode = takeAnswer(ioAlert);
  // A device without a user interface may skip a message, but a question that nobody saw is no consent.
  const bool isSkipped = ioAlert.resultCode == kStatusNotAllowed && ioAlert.alertCode == kAlertDisplay;
  return ioAlert.resultCode == kStatusOk || isSkipped ? TYKO_ERR_OK : TYKO_ERR_USER_DECLINED;
}

// The value that goes out in chunks is the first unsent one in the RESULT queue.
void dropOutgoingObject(SESS_SessionData& ioSession) {
  if (std::exchange(ioSession.outgoingSent, 0) == 0) return;
  for (SessCmd* cmd = SESS_queuePeekHead(SESS_Context_getQueues().result); cmd; cmd = SESS_queuePeekNext(*cmd)) {
    for (SessItem& item : cmd->items) {
      if (item.resultCode != kStatusOk || item.has(kItemResultsSent)) continue;
      item.flag |= kItemResultsSent;
      return;
    }
  }
}

TYKO_Error handleNextMessage(SessCmd& ioAlert) {
  const SessCmd* first = SESS_queuePeekHead(SESS_Context_getQueues().status);
  const bool followsHeader = first != nullptr && first->cmdType == SESS_CMD_START_MESSAGE;
  ioAlert.resultCode = followsHeader ? kStatusOk : kStatusCommandFailed;
  return followsHeader ? TYKO_ERR_OK : TYKO_ERR_UNSPECIFIED;
}

TYKO_Error handleOtherAlert(SESS_SessionData& ioSession, SessCmd& ioAlert) {
  const auto hook = SESS_Context_getVTable().handleOtherAlert;
  if (hook == nullptr) {
    HUX_TRACE(SESSION, "Unexpected alert code 0x%u\n", ioAlert.alertCode);
    ioAlert.resultCode = kStatusNotSupported;
    return TYKO_ERR_UNSPECIFIED;
  }
  const TYKO_Error result = hook(ioSession, ioAlert);
  const bool isHandled = result == TYKO_ERR_OK || result == TYKO_ERR_QUEUE_EMPTY;
  if (ioAlert.resultCode == kStatusUndecided) ioAlert.resultCode = isHandled ? kStatusOk : kStatusCommandFailed;
  return isHandled ? TYKO_ERR_OK : result;
}

TYKO_Error handleAlert(SESS_SessionData& ioSession, SessCmd& ioAlert) {
  if (SESS_isUIAlert(ioAlert)) return finishUIAlert(ioAlert);
  const uint32_t code = ioAlert.alertCode;
  if (code == kAlertSessionAbort) return TYKO_ERR_SERVER_ABORT;
  if (code != kAlertNextMessage && code != kAlertNoEndOfData) return handleOtherAlert(ioSession, ioAlert);
  HUX_TRACE(SESSION, "Handle Alert %u\n", code);
  if (code == kAlertNextMessage) return handleNextMessage(ioAlert);
  dropOutgoingObject(ioSession);
  ioAlert.resultCode = kStatusOk;
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error handleUIAlert(SessCmd& ioAlert) {
  HUX_TRACE(AUTH, "handleUIAlert: alert type=0x%u\n", ioAlert.alertCode);
  SESS_UIAlertOptions options;
  if (const TYKO_Error result = prepareScreen(ioAlert, options); result != TYKO_ERR_OK) {
    ioAlert.resultCode = result == TYKO_ERR_UI_TOO_MANY_CHOICES ? kStatusRangeNotSatisfiable : kStatusCommandFailed;
    return result;
  }
  SESS_expectUserResponse();
  const TYKO_MMI_Result shown = HUX_MMI_setScreen(kScreens[ioAlert.alertCode - kAlertDisplay], options.screen);
  if (shown == TYKO_MMI_OK) {
    ioAlert.resultCode = kStatusOk;
    return TYKO_ERR_OK;
  }
  getUserResponse();
  const bool isTooMuch = shown == TYKO_MMI_TEXT_TOO_LONG || shown == TYKO_MMI_TOO_MANY_OPTIONS;
  ioAlert.resultCode = isTooMuch ? kStatusRangeNotSatisfiable : kStatusCommandFailed;
  return shown == TYKO_MMI_TOO_MANY_OPTIONS ? TYKO_ERR_UI_TOO_MANY_CHOICES : TYKO_ERR_UNSPECIFIED;
}

TYKO_Error SESS_doAlertCmd(SESS_SessionData& ioSession, OwnedCmd inAlert) {
  const TYKO_Error result = handleAlert(ioSession, *inAlert);
  return SESS_finishCmd(std::move(inAlert), result);
}
