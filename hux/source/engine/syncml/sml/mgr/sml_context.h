// The toolkit's component context. It outlives any number of KX_smlInit and KX_smlTerminate cycles.
#pragma once

#include "tyko/error.h"

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error SML_Context_create();

// Also frees a toolkit that is still initialised, with its instances.
void SML_Context_destroy();
