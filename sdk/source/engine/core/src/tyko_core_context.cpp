#include "tyko_core_context.h"

#include <atomic>

#include "tyko_core_account.h"
#include "tyko_pl_condition.h"
#include "tyko_utl_context.h"

using namespace tyko;

namespace {

using Slot = ContextSlot<TYKO_CORE_Context, TYKO_CONTEXT_CORE>;

// The flag, and below it the number of calls inside. It guards the engine's memory and so cannot lie in it.
constexpr uint32_t kGateOpen = 0x80000000;
std::atomic<uint32_t> gGate{0};

bool enterGate() {
  uint32_t gate = gGate.load();
  while ((gate & kGateOpen) != 0) {
    if (gGate.compare_exchange_weak(gate, gate + 1)) return true;
  }
  return false;
}

}  // namespace

TYKO_Error TYKO_CORE_Context_create() {
  TYKO_TRY(Slot::create());
  Slot::get()->dataMutex.reset(TYKO_UTL_Mutex_create());
  return orNoMemory(Slot::get()->dataMutex != nullptr);
}

void TYKO_CORE_Context_destroy() {
  if (TYKO_CORE_Context* core = Slot::get()) {
    for (TYKO_SessionContext*& context : core->sessionContexts) TYKO_destroySessionContext(&context);
  }
  Slot::destroy();
}

TYKO_CORE_Context* TYKO_CORE_Context_get() { return Slot::get(); }

void TYKO_CORE_Context_openGate() { gGate.fetch_or(kGateOpen); }

void TYKO_CORE_Context_closeGate() {
  gGate.fetch_and(~kGateOpen);
  TYKO_PL_Condition_waitUntil([](void*) { return gGate.load() == 0; }, nullptr);
}

CoreCall::CoreCall() : core_(enterGate() ? Slot::get() : nullptr) {}

CoreCall::~CoreCall() {
  if (core_ != nullptr && --gGate == 0) TYKO_PL_Condition_notifyAll();
}

void HUX_TRG_setCurrentAccount(const char* inAccount) {
  TYKO_CORE_Context* core = Slot::get();
  if (core == nullptr) return;
  const LockGuard guard(core->dataMutex);
  if (!assignText(core->currentAccount, inAccount)) core->currentAccount.reset();
}

OwnedText TYKO_CORE_copyCurrentAccount() {
  const CoreCall core;
  if (!core) return nullptr;
  const LockGuard guard(core->dataMutex);
  return core->currentAccount ? copyText(core->currentAccount.get()) : nullptr;
}

const char* TYKO_getCurrentAccount() {
  const CoreCall core;
  if (!core) return nullptr;
  const LockGuard guard(core->dataMutex);
  return core->currentAccount.get();
}
