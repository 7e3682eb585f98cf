#include "sml_context.h"

#include "mgr.h"
#include "tyko_utl_context.h"

namespace {

using Slot = tyko::ContextSlot<SmlContext, TYKO_CONTEXT_TOOLKIT>;

}  // namespace

TYKO_Error SML_Context_create() { return Slot::create(); }

void SML_Context_destroy() { Slot::destroy(); }

SmlContext* SML_Context_get() { return Slot::get(); }
