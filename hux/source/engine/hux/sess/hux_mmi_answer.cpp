#include "hux_mmi_answer.h"

#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_context.h"
#include "tyko_utl_mutex.h"

using namespace tyko;

namespace {

struct AnswerBox {
  OwnedMutex mutex;
  bool isOpen = false;  // a screen is up and has not been answered
  SESS_UserResponse response;
};

using Slot = ContextSlot<AnswerBox, TYKO_CONTEXT_USER_ANSWER>;

template <typename Action>
void withBox(Action inAction) {
  AnswerBox* box = Slot::get();
  if (box == nullptr) return;
  const LockGuard lock(box->mutex);
  inAction(*box);
}

}  // namespace

TYKO_Error MMI_HUX_init() {
  OwnedMutex mutex(TYKO_UTL_Mutex_create());
  if (!mutex) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(Slot::create());
  Slot::get()->mutex = std::move(mutex);
  return TYKO_ERR_OK;
}

void MMI_HUX_term() { Slot::destroy(); }

void MMI_HUX_setUserDetails(const char* inText) {
  withBox([&](AnswerBox& ioBox) {
    SESS_UserResponse& response = ioBox.response;
    if (ioBox.isOpen && !response.text && !response.isTextLost) {
      response.isTextLost = !assignText(response.text, inText);
    }
  });
}

void MMI_HUX_setSelection(uint32_t inBits) {
  withBox([&](AnswerBox& ioBox) {
    if (ioBox.isOpen && !ioBox.response.selection) ioBox.response.selection = inBits;
  });
}

void MMI_HUX_command(TYKO_MMI_Command inCode) {
  HUX_TRACE(SESSION, "MMI_HUX_command called\n");
  withBox([&](AnswerBox& ioBox) {
    if (std::exchange(ioBox.isOpen, false)) ioBox.response.code = inCode;
  });
}

void SESS_expectUserResponse() {
  withBox([](AnswerBox& ioBox) {
    ioBox.response = {};
    ioBox.isOpen = true;
  });
}

bool SESS_hasUserResponse() {
  bool isAnswered = false;
  withBox([&](const AnswerBox& inBox) { isAnswered = inBox.response.code != TYKO_MMI_COMMAND_NONE; });
  return isAnswered;
}

SESS_UserResponse getUserResponse() {
  SESS_UserResponse response;
  withBox([&](AnswerBox& ioBox) {
    response = std::exchange(ioBox.response, {});
    ioBox.isOpen = false;
  });
  return response;
}
