// The engine context: which state machines are live. It exists from TRG_HUX_init_memory to TRG_HUX_term, and is used
// with the engine mutex held.
#pragma once

#include "hux_account_root.h"
#include "tyko/extension.h"

struct DmState;
struct DlState;
struct BsState;

struct HUX_Context {
  bool isRunning;    // a trigger is being routed
  bool isSuspended;  // the scheduler holds back every trigger but suspend and resume; one that comes anyway is refused

  // The live records, or null. Each machine makes and frees its own.
  DmState* dmState;
  DlState* dlState;
  BsState* bsState;

  const HUX_VTable* vtable;
};

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error HUX_Context_create();
void HUX_Context_destroy();

// Null when there is none.
HUX_Context* HUX_Context_getEngineState();

// From the beginning of TRG_HUX_init until TRG_HUX_term. Any thread may ask, without the engine mutex.
bool HUX_Context_isEngineStarted();
void HUX_Context_setEngineStarted(bool inIsStarted);

// False without a context.
bool HUX_Context_isEngineSuspended();

// Without a context the getters give null and the setters do nothing.
DmState* HUX_Context_getDmState();
DlState* HUX_Context_getDlState();
BsState* HUX_Context_getBsState();
void HUX_Context_setDmState(DmState* inState);
void HUX_Context_setDlState(DlState* inState);
void HUX_Context_setBsState(BsState* inState);

TYKO_Error HUX_Context_updateVersion(TrgInfo& ioInfo);
