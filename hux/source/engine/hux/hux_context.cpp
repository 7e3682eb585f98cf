#include "hux_context.h"

#include <atomic>

#include "hux_engine.h"
#include "tyko/config.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_context.h"
#include "tyko_utl_str.h"

namespace {

using Slot = tyko::ContextSlot<HUX_Context, TYKO_CONTEXT_ENGINE>;

constexpr HUX_VTable kDefaultVTable = {TYKO_Config_getDMAccRoot, DmUpdateVersion};

// Outside the context: the configuration's setters ask from any thread, also while a stop frees it.
std::atomic<bool> gIsStarted{false};

const HUX_VTable& vtable() { return Slot::get() != nullptr ? *Slot::get()->vtable : kDefaultVTable; }

template <typename State>
State* getState(State* HUX_Context::*inField) {
  const HUX_Context* context = Slot::get();
  return context != nullptr ? context->*inField : nullptr;
}

template <typename State>
void setState(State* HUX_Context::*inField, State* inState) {
  if (HUX_Context* context = Slot::get()) context->*inField = inState;
}

}  // namespace

TYKO_Error HUX_Context_create() {
  TYKO_TRY(Slot::create());
  Slot::get()->vtable = &kDefaultVTable;
  return TYKO_ERR_OK;
}

void HUX_Context_destroy() { Slot::destroy(); }

HUX_Context* HUX_Context_getEngineState() { return Slot::get(); }

bool HUX_Context_isEngineStarted() { return gIsStarted; }
void HUX_Context_setEngineStarted(bool inIsStarted) { gIsStarted = inIsStarted; }

bool HUX_Context_isEngineSuspended() {
  const HUX_Context* context = Slot::get();
  return context != nullptr && context->isSuspended;
}

DmState* HUX_Context_getDmState() { return getState(&HUX_Context::dmState); }
DlState* HUX_Context_getDlState() { return getState(&HUX_Context::dlState); }
BsState* HUX_Context_getBsState() { return getState(&HUX_Context::bsState); }
void HUX_Context_setDmState(DmState* inState) { setState(&HUX_Context::dmState, inState); }
void HUX_Context_setDlState(DlState* inState) { setState(&HUX_Context::dlState, inState); }
void HUX_Context_setBsState(BsState* inState) { setState(&HUX_Context::bsState, inState); }

const char* HUX_Context_getAccRoot() { return tyko::orEmpty(vtable().getAccRoot()); }

TYKO_Error HUX_Context_updateVersion(TrgInfo& ioInfo) { return vtable().updateVersion(&ioInfo); }

void HUX_Context_setVTable(const HUX_VTable* inVtable) {
  const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
  if (HUX_Context* context = Slot::get()) context->vtable = inVtable != nullptr ? inVtable : &kDefaultVTable;
}
