// The tree's context, and the lifetime of its nodes.
#include "tree.h"
#include "tyko_utl_context.h"

namespace {

using Slot = tyko::ContextSlot<TREE_Context, TYKO_CONTEXT_TREE>;

}  // namespace

TYKO_Error TREE_Context_create() { return Slot::create(); }

TREE_Context* TREE_Context_get() { return Slot::get(); }

void TREE_Context_destroy() { Slot::destroy(); }

TYKO_Error TREE_init() { return TYKO_ERR_OK; }
