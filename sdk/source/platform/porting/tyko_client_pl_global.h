// The one process-wide pointer. It holds the component context table, and is set exactly while an engine exists.
#pragma once

// False, with nothing changed, when a pointer is already set.
bool TYKO_Client_PL_Global_set(void* inPointer);
void* TYKO_Client_PL_Global_get();
void TYKO_Client_PL_Global_reset();
