#include "tyko_core_huxcontext.h"

#include "tyko_utl_context.h"

namespace {

struct TYKO_CORE_HUXContext {
  HUX_DebugFlags debugFlags;
  TYKO_CORE_HUXVtable vtable;
};

using Slot = tyko::ContextSlot<TYKO_CORE_HUXContext, TYKO_CONTEXT_ADAPTER>;

}  // namespace

TYKO_Error TYKO_CORE_HUXContext_create() { return Slot::create(); }

void TYKO_CORE_HUXContext_destroy() { Slot::destroy(); }

HUX_DebugFlags* TYKO_CORE_HUXContext_getDebugData() {
  TYKO_CORE_HUXContext* context = Slot::get();
  return context != nullptr ? &context->debugFlags : nullptr;
}

TYKO_CORE_HUXVtable* TYKO_CORE_HUXContext_getVtable() {
  TYKO_CORE_HUXContext* context = Slot::get();
  return context != nullptr ? &context->vtable : nullptr;
}

void TYKO_CORE_HUXContext_setVtable(const TYKO_CORE_HUXVtable* inVtable) {
  if (TYKO_CORE_HUXVtable* vtable = TYKO_CORE_HUXContext_getVtable()) *vtable = *inVtable;
}
