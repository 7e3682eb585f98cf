// The core context, through which the core's modules find each other, and the gate that keeps it alive for callers on
// other threads. The layers below the core do not include this.
#pragma once

#include <optional>

#include "tyko/bootstrap.h"
#include "tyko/download.h"
#include "tyko_utl_mutex.h"

struct TYKO_CORE_SSCNotifier;
struct TYKO_CORE_SessionActionsMap;
struct TYKO_CommContext;
struct TYKO_ConfigContext;
struct TYKO_DownloaderContext;
struct TYKO_MMI_Glue;
struct TYKO_MQ_Scheduler;

constexpr size_t kSessionTypeCount = TYKO_SESSION_TYPE_DOWNLOAD + 1;

struct TYKO_BootContext {
  TYKO_BootCallbacks callbacks;
  void* callbackContext;
};

struct TYKO_NIA_Context {
  TYKO_NIAHandler handler;  // a request may have brought none
};

struct TYKO_CORE_Context {
  // Set while the core is built and fixed from then on. Each module makes and frees its own block.
  tyko::OwnedMutex mutex;
  TYKO_MQ_Scheduler* scheduler;
  TYKO_CORE_SSCNotifier* notifier;
  TYKO_MMI_Glue* mmi;
  TYKO_DownloaderContext* downloader;
  TYKO_ConfigContext* config;
  TYKO_CommContext* comm;

  // What the running sessions' requests brought, under the engine mutex.
  TYKO_SessionContext* sessionContexts[kSessionTypeCount];  // owned, by TYKO_SessionType
  TYKO_DLWriterFunc downloadWriter;
  TYKO_GenericAlertsFunc genericAlerts;
  std::optional<TYKO_NIA_Context> notification;
  TYKO_BootContext boot;

  // What any thread reaches without waiting for a trigger, as it does the notifier's observers. The host is never
  // called under this mutex.
  tyko::OwnedMutex dataMutex;
  tyko::OwnedText currentAccount;
  TYKO_CORE_SessionActionsMap* sessionActions;  // made on first use
};

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error TYKO_CORE_Context_create();
void TYKO_CORE_Context_destroy();

// Null without an engine. For the engine's own work; a call from the host goes through the gate.
TYKO_CORE_Context* TYKO_CORE_Context_get();

// The gate opens when the engine is complete. Closing it waits until every call that came through has returned.
void TYKO_CORE_Context_openGate();
void TYKO_CORE_Context_closeGate();

namespace tyko {

// A call's pass through the gate. While it is true, the engine is not destroyed: a host thread that answers one last
// wake-up cannot know that it meets TYKO_destroy.
class [[nodiscard]] CoreCall {
 public:
  CoreCall();
  CoreCall(const CoreCall&) = delete;
  CoreCall& operator=(const CoreCall&) = delete;
  ~CoreCall();

  explicit operator bool() const { return core_ != nullptr; }
  TYKO_CORE_Context* operator->() const { return core_; }

 private:
  TYKO_CORE_Context* core_;
};

}  // namespace tyko
