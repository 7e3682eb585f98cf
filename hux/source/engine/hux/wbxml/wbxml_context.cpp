#include "wbxml_context.h"

#include "tyko_utl_context.h"

namespace {

using Slot = tyko::ContextSlot<WBXML_Context, TYKO_CONTEXT_WBXML>;

}  // namespace

TYKO_Error WBXML_Context_create() { return Slot::create(); }

void WBXML_Context_destroy() { Slot::destroy(); }

WBXML_Context* WBXML_Context_get() { return Slot::get(); }
