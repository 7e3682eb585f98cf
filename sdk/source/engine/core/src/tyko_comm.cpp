#include "tyko_comm.h"

#include "tyko/engine.h"
#include "tyko_core_context.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_error.h"

using namespace tyko;

struct TYKO_CommContext {
  TYKO_CommParams dmParams;
  TYKO_CommParams dlParams;

  ~TYKO_CommContext() {
    for (TYKO_CommParams* set : {&dmParams, &dlParams}) {
      for (const char** text : {&set->proxy, &set->userAgent, &set->userNamePassword, &set->proxyUsernamePassword}) {
        TYKO_Comm_replaceText(*text, nullptr);
      }
    }
  }
};

namespace {

TYKO_CommParams* paramsOf(TYKO_CommParams TYKO_CommContext::*inSet) {
  const TYKO_CORE_Context* core = TYKO_CORE_Context_get();
  return core != nullptr && core->comm != nullptr ? &(core->comm->*inSet) : nullptr;
}

}  // namespace

TYKO_Error TYKO_Comm_init() {
  TYKO_CommContext* comm = TYKO_CORE_Context_get()->comm = make<TYKO_CommContext>().release();
  if (comm == nullptr) return TYKO_ERR_NO_MEMORY;
  for (TYKO_CommParams* set : {&comm->dmParams, &comm->dlParams}) {
    ByteBuffer userAgent;
    TYKO_TRY(orNoMemory(userAgent.appendAll({"Ostrel Software Ombrix Mobile(TM) ", TYKO_getVersion()})));
    TYKO_Comm_replaceText(set->userAgent, userAgent.release());
  }
  return TYKO_ERR_OK;
}

void TYKO_Comm_term() { destroy(std::exchange(TYKO_CORE_Context_get()->comm, nullptr)); }

TYKO_CommParams* TYKO_Comm_getDmParams() { return paramsOf(&TYKO_CommContext::dmParams); }

TYKO_CommParams* TYKO_Comm_getDlParams() { return paramsOf(&TYKO_CommContext::dlParams); }

void TYKO_Comm_replaceText(const char*& ioField, OwnedText inText) {
  TYKO_PL_free(const_cast<char*>(std::exchange(ioField, inText.release())));
}
