/* For a native host that puts an engine of its own behind the scheduler, or replaces steps of the built-in one. */
#ifndef TYKO_EXTENSION_H_
#define TYKO_EXTENSION_H_

#include "tyko/trigger.h"

TYKO_BEGIN_DECLS

/* The three operations through which the core drives an engine, with the engine mutex held. */
typedef struct TYKO_CORE_HUXVtable {
  TYKO_Error (*start)(void);
  TYKO_Error (*run)(const TRG_Data* inTrigger);
  void (*term)(void);
} TYKO_CORE_HUXVtable;

/* Copies the table, which is used from the next start, trigger or stop on. Does nothing without an engine. */
TYKO_API void TYKO_setExtension(const TYKO_CORE_HUXVtable* inVtable);

/* An engine reports each start and end of a session here, from inside `run` or `term`. The scheduler holds other
 * requests back meanwhile, and the observers are told. A request whose `run` leaves no session of its type running is
 * over, and its session context is destroyed. */
TYKO_API void HUX_TRG_sessionStateChange(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError,
                                         uint32_t inReserved);

#define HUX_ACCOUNT_PATH_SIZE 256

enum { HUX_VERSION_DM_112 = 11, HUX_VERSION_DM_12 = 12 };

/* The session parameters that the built-in engine makes of each trigger. The pointers are the trigger's: a state
 * machine that keeps the block copies what they point to. */
typedef struct TrgInfo {
  HUX_TRG_Type type;
  uint16_t version; /* HUX_VERSION_DM_*; in a server-initiated session the notification's */
  TRG_UiMode uiMode;
  uint16_t sessionId;
  HUX_BootProfile profile;
  const uint8_t* msg;
  uint32_t msgLen;
  char account[HUX_ACCOUNT_PATH_SIZE]; /* empty when the tree has no account */
  const char* uri;
  int32_t errCode; /* why a connection broke, the result that a report carries, or a cancel's cause (below) */
  const char* alertType;
  uint16_t vendorDataLength;
  const uint8_t* vendorData;
  const char* correlator;
  TRG_GenAlertsCreator genAlertsCreator;
} TrgInfo;

/* The replaceable steps of the built-in engine. */
typedef struct HUX_VTable {
  /* The tree path under which the DM 1.2 accounts lie. */
  const char* (*getAccRoot)(void);

  /* Chooses the DM version for a trigger, before it is routed. */
  TYKO_Error (*updateVersion)(TrgInfo* ioInfo);
} HUX_VTable;

/* The table is not copied; NULL restores the default. Does nothing without an engine. */
TYKO_API void HUX_Context_setVTable(const HUX_VTable* inVtable);

TYKO_END_DECLS

#endif /* TYKO_EXTENSION_H_ */
