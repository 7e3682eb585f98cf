// Key/value pairs in the order they were added, searched with the caller's comparator. The map takes no lock and
// never frees a key or a value.
#pragma once

#include "tyko/error.h"

struct TYKO_UTL_Map;

// Returns 0 when the keys are equal.
using TYKO_UTL_MapCompareFunc = int (*)(const void* inSought, const void* inKey, void* inContext);

// Null when memory is short.
TYKO_UTL_Map* TYKO_UTL_Map_create(TYKO_UTL_MapCompareFunc inCompare, void* inContext, bool inAllowDuplicates);

// Frees the map, if there is one, and clears the pointer.
void TYKO_UTL_Map_destroy(TYKO_UTL_Map** ioMap);

// TYKO_ERR_NOT_ALLOWED for a refused duplicate, or TYKO_ERR_NO_MEMORY.
TYKO_Error TYKO_UTL_Map_add(TYKO_UTL_Map* ioMap, void* inKey, void* inValue);

// The index of the first pair with an equal key, or -1. `outValue` may be null.
int32_t TYKO_UTL_Map_find(const TYKO_UTL_Map* inMap, const void* inKey, void** outValue);

// Key and value are null for a removed pair. TYKO_ERR_INDEX_OUT_OF_RANGE from the size on.
TYKO_Error TYKO_UTL_Map_getPair(const TYKO_UTL_Map* inMap, int32_t inIndex, void** outKey, void** outValue);

// The other pairs keep their indexes.
void TYKO_UTL_Map_removeAt(TYKO_UTL_Map* ioMap, int32_t inIndex);

// One past the highest index in use.
int32_t TYKO_UTL_Map_getSize(const TYKO_UTL_Map* inMap);
