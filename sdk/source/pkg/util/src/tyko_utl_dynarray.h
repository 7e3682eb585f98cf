// An array of pointer slots that grows by eight. It takes no lock, never logs and never frees what the slots point to.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_owned.h"

struct TYKO_UTL_DynArray {
  int32_t capacity;
  int32_t count;  // one past the highest slot that was set; slots below it may be null
  void** items;
};

// Null when memory is short.
TYKO_UTL_DynArray* TYKO_UTL_DynArray_create();

// Ignores null.
void TYKO_UTL_DynArray_destroy(TYKO_UTL_DynArray* inArray);

// TYKO_ERR_INVALID_INPUT for a negative index; TYKO_ERR_NO_MEMORY, with nothing changed, when the array cannot grow.
TYKO_Error TYKO_UTL_DynArray_setItem(TYKO_UTL_DynArray* ioArray, int32_t inIndex, void* inItem);

constexpr uint32_t kDynArrayFull = 0xFFFFFFFF;

// The index used, or kDynArrayFull when the array cannot grow.
uint32_t TYKO_UTL_DynArray_appendItem(TYKO_UTL_DynArray* ioArray, void* inItem);

// Null for a null array or an index outside it.
void* TYKO_UTL_DynArray_getItem(const TYKO_UTL_DynArray* inArray, int32_t inIndex);

// Empties the slot and returns what it held. Nothing is shifted; removing the last item drops trailing empty slots.
void* TYKO_UTL_DynArray_removeItem(TYKO_UTL_DynArray* ioArray, int32_t inIndex);

namespace tyko {

using OwnedDynArray = OwnedBy<TYKO_UTL_DynArray, TYKO_UTL_DynArray_destroy>;

}  // namespace tyko
