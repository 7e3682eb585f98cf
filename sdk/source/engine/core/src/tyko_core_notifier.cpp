#include "tyko_core_notifier.h"

#include "tyko_core_context.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_map.h"

using namespace tyko;

struct TYKO_CORE_SSCObserver {
  TYKO_SessionStateObserver function;  // null once it is unregistered: the others keep their places for a notify
  uint32_t registrations;
};

struct TYKO_CORE_SSCNotifier {
  Vector<TYKO_CORE_SSCObserver> observers;
};

// From a key, held in the pointer itself, to a heap word of action bits.
struct TYKO_CORE_SessionActionsMap {
  TYKO_UTL_Map* map;

  ~TYKO_CORE_SessionActionsMap() { TYKO_UTL_Map_destroy(&map); }
};

namespace {

TYKO_CORE_SSCObserver* findObserver(TYKO_CORE_SSCNotifier& inNotifier, TYKO_SessionStateObserver inFunction) {
  for (TYKO_CORE_SSCObserver& observer : inNotifier.observers) {
    if (observer.function == inFunction) return &observer;
  }
  return nullptr;
}

TYKO_Error TYKO_CORE_SSCNotifier_addObserver(TYKO_CORE_SSCNotifier& ioNotifier, TYKO_SessionStateObserver inFunction) {
  TYKO_CORE_SSCObserver* known = findObserver(ioNotifier, inFunction);
  if (known == nullptr) return orNoMemory(ioNotifier.observers.push({inFunction, 1}));
  ++known->registrations;
  return TYKO_ERR_OK;
}

void TYKO_CORE_SSCNotifier_removeObserver(TYKO_CORE_SSCNotifier& ioNotifier, TYKO_SessionStateObserver inFunction) {
  TYKO_CORE_SSCObserver* known = findObserver(ioNotifier, inFunction);
  if (known != nullptr && --known->registrations == 0) known->function = nullptr;
  Vector<TYKO_CORE_SSCObserver>& observers = ioNotifier.observers;
  while (!observers.empty() && observers.back().function == nullptr) observers.pop();
}

// Nothing from the end of the list on.
std::optional<TYKO_SessionStateObserver> observerAt(size_t inIndex) {
  const TYKO_CORE_Context& core = *TYKO_CORE_Context_get();
  const LockGuard guard(core.dataMutex);
  if (inIndex >= core.notifier->observers.size()) return std::nullopt;
  return core.notifier->observers[inIndex].function;
}

void* asMapKey(uint32_t inKey) { return reinterpret_cast<void*>(uintptr_t{inKey}); }

int SessionActionsMap_compareEntries(const void* inSought, const void* inKey, void* /*inContext*/) {
  return inSought != inKey;
}

TYKO_CORE_SessionActionsMap* TYKO_CORE_SessionActionsMap_create() {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_CORE_SessionActionsMap_create\n");
  auto actions = make<TYKO_CORE_SessionActionsMap>();
  if (actions) actions->map = TYKO_UTL_Map_create(SessionActionsMap_compareEntries, nullptr, false);
  TYKO_LOG(CORE, VERBOSE, "-TYKO_CORE_SessionActionsMap_create\n");
  return actions && actions->map != nullptr ? actions.release() : nullptr;
}

uint32_t* findActions(const TYKO_CORE_SessionActionsMap& inActions, uint32_t inKey) {
  void* bits = nullptr;
  TYKO_UTL_Map_find(inActions.map, asMapKey(inKey), &bits);
  return static_cast<uint32_t*>(bits);
}

TYKO_Error TYKO_CORE_SessionActionsMap_addEntry(TYKO_CORE_SessionActionsMap& ioActions, uint32_t inKey,
                                                uint32_t inBits) {
  if (uint32_t* known = findActions(ioActions, inKey)) {
    *known |= inBits;
    return TYKO_ERR_OK;
  }
  auto bits = make<uint32_t>(inBits);
  if (!bits) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(TYKO_UTL_Map_add(ioActions.map, asMapKey(inKey), bits.get()));
  bits.release();
  return TYKO_ERR_OK;
}

uint32_t TYKO_CORE_SessionActionsMap_query(const TYKO_CORE_SessionActionsMap& inActions, uint32_t inKey) {
  const uint32_t* bits = findActions(inActions, inKey);
  return bits != nullptr ? *bits : 0;
}

void TYKO_CORE_SessionActionsMap_reset(TYKO_CORE_SessionActionsMap& ioActions) {
  while (const int32_t size = TYKO_UTL_Map_getSize(ioActions.map)) {
    void* key = nullptr;
    void* bits = nullptr;
    TYKO_UTL_Map_getPair(ioActions.map, size - 1, &key, &bits);
    TYKO_PL_free(bits);
    TYKO_UTL_Map_removeAt(ioActions.map, size - 1);
  }
}

}  // namespace

TYKO_Error TYKO_CORE_SSCNotifier_create() {
  TYKO_LOG(CORE, VERBOSE, "+SSCNotifier_create\n");
  TYKO_CORE_SSCNotifier* notifier = TYKO_CORE_Context_get()->notifier = make<TYKO_CORE_SSCNotifier>().release();
  TYKO_LOG(CORE, VERBOSE, "-VSSCNotifier_create\n");
  return orNoMemory(notifier != nullptr);
}

void TYKO_CORE_SSCNotifier_destroy() {
  TYKO_LOG(CORE, VERBOSE, "+SSCNotifier_destroy\n");
  destroy(std::exchange(TYKO_CORE_Context_get()->notifier, nullptr));
  TYKO_LOG(CORE, VERBOSE, "-SSCNotifier_destroy\n");
}

TYKO_Error TYKO_registerSessionStateObserver(TYKO_SessionStateObserver inObserver) {
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  if (inObserver == nullptr) return TYKO_ERR_INVALID_INPUT;
  const LockGuard guard(core->dataMutex);
  return TYKO_CORE_SSCNotifier_addObserver(*core->notifier, inObserver);
}

TYKO_Error TYKO_unregisterSessionStateObserver(TYKO_SessionStateObserver inObserver) {
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  const LockGuard guard(core->dataMutex);
  if (inObserver != nullptr) TYKO_CORE_SSCNotifier_removeObserver(*core->notifier, inObserver);
  return TYKO_ERR_OK;
}

void TYKO_CORE_SSCNotifier_notify(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError,
                                  uint32_t inReserved, TYKO_SessionContext** ioContext) {
  const char* initiator = *ioContext != nullptr ? (*ioContext)->initiatorId : nullptr;
  TYKO_LOG(CORE, DEBUG, "-=-=-=-= Session State Notify session (type=%d state=%d lastError=0x%x)\n", inType, inState,
           inLastError);
  TYKO_LOG(CORE, DEBUG, "-=-=-=-= session initiator = %s\n", initiator != nullptr ? initiator : "UNKNOWN");
  for (size_t i = 0; const auto observer = observerAt(i); ++i) {
    if (*observer != nullptr) (*observer)(inType, inState, inLastError, inReserved, ioContext);
  }
}

TYKO_Error TYKO_addSessionAction(uint32_t inKey, uint32_t inActions) {
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  const LockGuard guard(core->dataMutex);
  if (core->sessionActions == nullptr) core->sessionActions = TYKO_CORE_SessionActionsMap_create();
  if (core->sessionActions == nullptr) return TYKO_ERR_NO_MEMORY;
  return TYKO_CORE_SessionActionsMap_addEntry(*core->sessionActions, inKey, inActions);
}

uint32_t TYKO_querySessionActions(uint32_t inKey) {
  const CoreCall core;
  if (!core) return 0;
  const LockGuard guard(core->dataMutex);
  return core->sessionActions != nullptr ? TYKO_CORE_SessionActionsMap_query(*core->sessionActions, inKey) : 0;
}

void TYKO_CORE_SSCNotifier_resetSessionActionsMap() {
  const TYKO_CORE_Context& core = *TYKO_CORE_Context_get();
  const LockGuard guard(core.dataMutex);
  if (core.sessionActions != nullptr) TYKO_CORE_SessionActionsMap_reset(*core.sessionActions);
}

void TYKO_CORE_SessionActionsMap_destroy() {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_CORE_SessionActionsMap_destroy\n");
  TYKO_CORE_SSCNotifier_resetSessionActionsMap();
  destroy(std::exchange(TYKO_CORE_Context_get()->sessionActions, nullptr));
  TYKO_LOG(CORE, VERBOSE, "-TYKO_CORE_SessionActionsMap_destroy\n");
}
