// Where the user's answer waits for the session: all that the core's user-interaction glue needs of the session.
//
// An answer may come on any thread and at any time: from inside the display call, while the session runs, or while
// the engine stops. So it has a lock of its own, under which no other is taken, and it lives as long as the core does
// rather than with the session's context.
#pragma once

#include <optional>

#include "tyko/error.h"
#include "tyko_utl_owned.h"

enum TYKO_MMI_Command : uint32_t {
  TYKO_MMI_COMMAND_NONE,
  TYKO_MMI_COMMAND_DECLINED,
  TYKO_MMI_COMMAND_ACCEPTED,  // also a message that was closed, a text that was entered, a choice that was made
  TYKO_MMI_COMMAND_CANCELLED,
  TYKO_MMI_COMMAND_TIMED_OUT,
  TYKO_MMI_COMMAND_UNAVAILABLE,
};

// For the core's start-up and teardown. TYKO_ERR_NO_MEMORY when the place cannot be made.
TYKO_Error MMI_HUX_init();
void MMI_HUX_term();

// An answer is its details, if any, and then its code. Only the first answer to the screen that is up counts: at any
// other time these do nothing.
void MMI_HUX_setUserDetails(const char* inText);
void MMI_HUX_setSelection(uint32_t inBits);
void MMI_HUX_command(TYKO_MMI_Command inCode);

// The session's side.

struct SESS_UserResponse {
  TYKO_MMI_Command code = TYKO_MMI_COMMAND_NONE;
  tyko::OwnedText text;
  bool isTextLost = false;            // there was no memory for its copy
  std::optional<uint32_t> selection;  // bit 0 is the first choice
};

// Forgets any earlier answer and admits one to the screen that is about to be shown.
void SESS_expectUserResponse();

// Whether the screen has been answered. Only then does a user-select trigger belong to the session.
bool SESS_hasUserResponse();

// Hands the answer over, with no code when there is none, and admits no other. Must run at every end of a session.
SESS_UserResponse getUserResponse();
