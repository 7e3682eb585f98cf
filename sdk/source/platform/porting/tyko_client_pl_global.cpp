#include "tyko_client_pl_global.h"

#include <atomic>

namespace {

std::atomic<void*> gEngine{nullptr};

}  // namespace

bool TYKO_Client_PL_Global_set(void* inPointer) {
  void* none = nullptr;
  return gEngine.compare_exchange_strong(none, inPointer);
}

void* TYKO_Client_PL_Global_get() { return gEngine.load(); }

void TYKO_Client_PL_Global_reset() { gEngine.store(nullptr); }
