#include "tyko_utl_dynarray.h"

#include <algorithm>

#include "tyko_utl_error.h"

namespace {

constexpr int32_t kGrowthStep = 8;
constexpr int32_t kMaxCapacity = INT32_MAX / sizeof(void*) / kGrowthStep * kGrowthStep;

TYKO_Error growToHold(TYKO_UTL_DynArray& ioArray, int32_t inIndex) {
  if (inIndex >= kMaxCapacity) return TYKO_ERR_NO_MEMORY;
  const int32_t capacity = (inIndex / kGrowthStep + 1) * kGrowthStep;
  auto** items = static_cast<void**>(TYKO_UTL_calloc(capacity * sizeof(void*)));
  if (items == nullptr) return TYKO_ERR_NO_MEMORY;
  std::copy_n(ioArray.items, ioArray.count, items);
  TYKO_PL_free(std::exchange(ioArray.items, items));
  ioArray.capacity = capacity;
  return TYKO_ERR_OK;
}

bool holds(const TYKO_UTL_DynArray* inArray, int32_t inIndex) {
  return inArray != nullptr && inIndex >= 0 && inIndex < inArray->count;
}

}  // namespace

TYKO_UTL_DynArray* TYKO_UTL_DynArray_create() {
  auto array = tyko::make<TYKO_UTL_DynArray>();
  return array && growToHold(*array, 0) == TYKO_ERR_OK ? array.release() : nullptr;
}

void TYKO_UTL_DynArray_destroy(TYKO_UTL_DynArray* inArray) {
  if (inArray != nullptr) TYKO_PL_free(inArray->items);
  tyko::destroy(inArray);
}

TYKO_Error TYKO_UTL_DynArray_setItem(TYKO_UTL_DynArray* ioArray, int32_t inIndex, void* inItem) {
  if (inIndex < 0) return TYKO_ERR_INVALID_INPUT;
  if (inIndex >= ioArray->capacity) TYKO_TRY(growToHold(*ioArray, inIndex));
  ioArray->items[inIndex] = inItem;
  if (inIndex >= ioArray->count) ioArray->count = inIndex + 1;
  return TYKO_ERR_OK;
}

uint32_t TYKO_UTL_DynArray_appendItem(TYKO_UTL_DynArray* ioArray, void* inItem) {
  const int32_t index = ioArray->count;
  return TYKO_UTL_DynArray_setItem(ioArray, index, inItem) == TYKO_ERR_OK ? index : kDynArrayFull;
}

void* TYKO_UTL_DynArray_getItem(const TYKO_UTL_DynArray* inArray, int32_t inIndex) {
  return holds(inArray, inIndex) ? inArray->items[inIndex] : nullptr;
}

void* TYKO_UTL_DynArray_removeItem(TYKO_UTL_DynArray* ioArray, int32_t inIndex) {
  if (!holds(ioArray, inIndex)) return nullptr;
  void* item = std::exchange(ioArray->items[inIndex], nullptr);
  if (inIndex == ioArray->count - 1) {
    while (ioArray->count > 0 && ioArray->items[ioArray->count - 1] == nullptr) --ioArray->count;
  }
  return item;
}
