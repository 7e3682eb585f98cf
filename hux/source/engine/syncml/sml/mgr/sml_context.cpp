#include "sml_context.h"

#include "tyko_utl_context.h"

namespace {

struct SmlContext {
  void* anchor;
};

using Slot = tyko::ContextSlot<SmlContext, TYKO_CONTEXT_TOOLKIT>;

}  // namespace

TYKO_Error SML_Context_create() { return Slot::create(); }

void SML_Context_destroy() { Slot::destroy(); }
