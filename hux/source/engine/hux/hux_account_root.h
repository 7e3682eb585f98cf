// All that the tree manager, further down, needs of the engine context.
#pragma once

// The DM 1.2 account root, which the caller does not free. Never null.
const char* HUX_Context_getAccRoot();

// The leaf of an account that holds its server id, under DM 1.1.2 and under DM 1.2.
inline constexpr char HUX_DM_112_SERVER_ID_LEAF[] = "ServerId";
inline constexpr char HUX_DM_12_SERVER_ID_LEAF[] = "ServerID";
