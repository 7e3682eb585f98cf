// The user-interaction glue: collects the pieces of the next screen, shows it through the platform, and turns the
// answer into a HUX_TRG_MMI_USER_SELECT trigger. The HUX_MMI functions are called with the engine mutex held.
#pragma once

#include "tyko/platform_mmi.h"

enum E_ScreenId : uint32_t {
  E_ScreenId_Opening = 1,
  E_ScreenId_Message = 2,
  E_ScreenId_Confirmation = 3,
  E_ScreenId_TextInput = 4,
  E_ScreenId_SingleChoice = 5,
  E_ScreenId_MultipleChoice = 6,
  E_ScreenId_Closing = 7,
};

enum HUX_MMI_DefaultAnswer : int32_t { HUX_MMI_DEFAULT_NONE = 0, HUX_MMI_DEFAULT_NO = 1, HUX_MMI_DEFAULT_YES = 2 };

// The display options of a server's alert. What the alert does not set is 0.
struct HUX_MMI_ScreenOptions {
  uint32_t minDisplayTime;
  uint32_t maxDisplayTime;
  uint32_t maxInputLength;
  uint32_t echoType;        // TYKO_MMI_ECHO_*
  uint32_t inputType;       // TYKO_MMI_INPUT_*
  const char* defaultText;  // of a text input; the caller's
  HUX_MMI_DefaultAnswer defaultAnswer;
};

// With the core: TYKO_ERR_NO_MEMORY when the glue cannot be made.
TYKO_Error TYKO_MMI_init();
void TYKO_MMI_term();

// With the engine's start and stop: hands the platform its observer, which it may refuse, and takes it back.
bool HUX_MMI_init();
void HUX_MMI_term();

// These keep copies for the next screen; a null text or a count of 0 stores nothing. They fail for lack of memory
// only, and then drop all that was collected.
TYKO_MMI_Result HUX_MMI_setDisplayText(const char* inText);
TYKO_MMI_Result HUX_MMI_setOptionList(const char* const* inOptions, uint32_t inDefaultSelection, uint32_t inCount);

// Shows the screen and drops what was collected for it. Returns the platform's result, or TYKO_MMI_FAILED for an
// unknown id. The answer may be stored before this returns.
TYKO_MMI_Result HUX_MMI_setScreen(E_ScreenId inScreen, const HUX_MMI_ScreenOptions& inOptions);

// A download's progress. The first reports 0 of the new maximum. A screen resets the maximum to 0.
void HUX_MMI_setMaxProgress(uint32_t inMaximum);
void HUX_MMI_setCurrentProgress(uint32_t inCurrent);
