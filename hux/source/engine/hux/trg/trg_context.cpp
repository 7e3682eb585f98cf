#include "trg_context.h"

#include "tyko_utl_context.h"

namespace {

using Slot = tyko::ContextSlot<TRG_Context, TYKO_CONTEXT_TRIGGER>;

}  // namespace

TYKO_Error TRG_Context_create() { return Slot::create(); }

void TRG_Context_destroy() { Slot::destroy(); }

TRG_Context* TRG_Context_get() { return Slot::get(); }
