/*
 * Keeps each pair in a heap block of its own and the blocks' addresses in a dynamic array, whose
 * index is also the pair's index. Lookup scans from index 0 with the comparator, and adding runs
 * the same scan first when duplicates are refused. Removal empties a slot without moving the
 * others, so readers expect null slots below the size.
 */
#include "tyko_utl_map.h"

#include "tyko_utl_dynarray.h"
#include "tyko_utl_logger.h"

struct TYKO_UTL_Map {
  tyko::OwnedDynArray pairs;
  TYKO_UTL_MapCompareFunc compare;
  bool allowDuplicates;
  void* compareContext;
};

namespace {

struct Pair {
  void* key;
  void* value;
};

const Pair* pairAt(const TYKO_UTL_Map* inMap, int32_t inIndex) {
  return static_cast<const Pair*>(TYKO_UTL_DynArray_getItem(inMap->pairs.get(), inIndex));
}

}  // namespace

TYKO_UTL_Map* TYKO_UTL_Map_create(TYKO_UTL_MapCompareFunc inCompare, void* inContext, bool inAllowDuplicates) {
  tyko::OwnedDynArray pairs(TYKO_UTL_DynArray_create());
  if (!pairs) return nullptr;
  // The arguments fill the struct by position, in the order of its fields. If the allocation
  // fails, nothing has been moved and the local owner frees the array.
  return tyko::make<TYKO_UTL_Map>(std::move(pairs), inCompare, inAllowDuplicates, inContext).release();
}

// Works from the back, since the size that ends the loop falls only when the highest pair goes.
void TYKO_UTL_Map_destroy(TYKO_UTL_Map** ioMap) {
  if (ioMap == nullptr || *ioMap == nullptr) return;
  while (const int32_t size = TYKO_UTL_Map_getSize(*ioMap)) TYKO_UTL_Map_removeAt(*ioMap, size - 1);
  tyko::destroy(std::exchange(*ioMap, nullptr));
}

TYKO_Error TYKO_UTL_Map_add(TYKO_UTL_Map* ioMap, void* inKey, void* inValue) {
  if (!ioMap->allowDuplicates && TYKO_UTL_Map_find(ioMap, inKey, nullptr) >= 0) {
    TYKO_LOG(UTIL, WARNING,
             "TYKO_UTL_Map_add: Trying to add duplicate key to map when duplicates are not allowed. "
             "\t\t\tPair will not be added to map.\n");
    return TYKO_ERR_NOT_ALLOWED;
  }
  auto pair = tyko::make<Pair>(inKey, inValue);
  // Until the array holds the address, the local owner frees the block on failure.
  if (!pair || TYKO_UTL_DynArray_appendItem(ioMap->pairs.get(), pair.get()) == kDynArrayFull) return TYKO_ERR_NO_MEMORY;
  pair.release();
  return TYKO_ERR_OK;
}

int32_t TYKO_UTL_Map_find(const TYKO_UTL_Map* inMap, const void* inKey, void** outValue) {
  for (int32_t index = 0; index < TYKO_UTL_Map_getSize(inMap); ++index) {
    const Pair* pair = pairAt(inMap, index);
    // With A, B and C added and index 1 removed, the empty slot is skipped and C is still found at
    // 2.
    if (pair == nullptr || inMap->compare(inKey, pair->key, inMap->compareContext) != 0) continue;
    if (outValue != nullptr) *outValue = pair->value;
    return index;
  }
  return -1;
}

TYKO_Error TYKO_UTL_Map_getPair(const TYKO_UTL_Map* inMap, int32_t inIndex, void** outKey, void** outValue) {
  if (inIndex < 0 || inIndex >= TYKO_UTL_Map_getSize(inMap)) return TYKO_ERR_INDEX_OUT_OF_RANGE;
  const Pair* pair = pairAt(inMap, inIndex);
  *outKey = pair != nullptr ? pair->key : nullptr;
  *outValue = pair != nullptr ? pair->value : nullptr;
  return TYKO_ERR_OK;
}

void TYKO_UTL_Map_removeAt(TYKO_UTL_Map* ioMap, int32_t inIndex) {
  tyko::destroy(static_cast<Pair*>(TYKO_UTL_DynArray_removeItem(ioMap->pairs.get(), inIndex)));
}

int32_t TYKO_UTL_Map_getSize(const TYKO_UTL_Map* inMap) { return inMap->pairs->count; }
