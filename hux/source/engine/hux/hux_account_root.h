// All that the tree manager, further down, needs of the engine context.
#pragma once

// The DM 1.2 account root, which the caller does not free. Never null.
const char* HUX_Context_getAccRoot();
