/* The life cycle of the engine, its main loop and timed events.
 *
 * There is one engine in a process, and it makes no thread. The host calls TYKO_create, the configuration setters,
 * TYKO_start, TYKO_stop and TYKO_destroy from one control thread, never from inside a callback, and answers every
 * wake-up with TYKO_run on one host thread. The other calls may come from any thread. */
#ifndef TYKO_ENGINE_H_
#define TYKO_ENGINE_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* Builds the engine. `inWakeUp` is handed to TYKO_PL_Async_signal whenever there is work for TYKO_run; with NULL
 * nobody is woken. TYKO_ERR_INVALID_CALL when an engine exists already, which stays as it is; TYKO_ERR_NO_MEMORY. */
TYKO_API TYKO_Error TYKO_create(void* inWakeUp);

/* Reads the management tree and freezes most settings. The engine does not start without a readable tree, and after a
 * failed start it can only be destroyed: a further start or request gives TYKO_ERR_INVALID_CALL. So does a start
 * without an engine or of a started one. TYKO_ERR_SHUTDOWN after a stop. */
TYKO_API TYKO_Error TYKO_start(void);

/* Runs the due timed events and every trigger that may run, until nothing is left. All callbacks into the host happen
 * inside it. A request that runs before TYKO_start ends aborted with TYKO_ERR_INVALID_CALL. TYKO_ERR_SHUTDOWN once the
 * engine stops or has stopped, TYKO_ERR_INVALID_CALL without an engine: a late call, even one that meets TYKO_destroy,
 * is harmless. */
TYKO_API TYKO_Error TYKO_run(void);

/* Ends the running sessions, drops all that is queued and stops the engine for good. With a wake-up object the host
 * thread does that work and this call waits for it, so the two must be different threads. Without one the calling
 * thread does it. The caller may not hold the engine mutex. A stop does not write the tree, except that a DM session
 * that the calling thread ends between two turns stores its changes. TYKO_ERR_OK, also for a second stop, which does
 * nothing. On the thread inside TYKO_run, that is from a callback, it is refused with TYKO_ERR_INVALID_STATE and an
 * error record, and the engine goes on: stop it from another thread, or after that turn. */
TYKO_API TYKO_Error TYKO_stop(void);

/* Stops the engine as TYKO_stop does, unless that has happened, and frees it. Other threads may still be in TYKO_run,
 * in a request or in an answer, but not in a configuration or tree call, and may not hold the engine mutex.
 * TYKO_ERR_OK, also without an engine. On the thread inside TYKO_run, that is from a callback, it is refused with
 * TYKO_ERR_INVALID_STATE and an error record, and nothing is stopped or freed: destroy from another thread, or after
 * that turn. */
TYKO_API TYKO_Error TYKO_destroy(void);

typedef enum TYKO_EngineState {
  TYKO_ENGINE_STATE_DOWN = 0,    /* nothing was ever queued or run; with a wake-up object a stop leaves it so */
  TYKO_ENGINE_STATE_RUNNING = 1, /* the main loop is in use, whether or not TYKO_start was called */
  TYKO_ENGINE_STATE_STOPPED = 2  /* stopping, stopped, or no engine */
} TYKO_EngineState;

TYKO_API TYKO_EngineState TYKO_getEngineState(void);

TYKO_API const char* TYKO_getVersion(void);

/* The engine mutex is recursive, and held while a trigger runs. A host holds it to make several tree or configuration
 * calls one step. False without an engine, or for a release of a mutex that the caller does not hold. */
TYKO_API bool TYKO_lockMutex(void);
TYKO_API bool TYKO_releaseMutex(void);

/* A timed event's handle is valid until its callback runs or it is cancelled. */
typedef struct TYKO_MQ_TimedEvent TYKO_MQ_TimedEvent;
typedef void (*TYKO_TimedEventCallback)(void* inArgument);

#define TYKO_NO_EVENT_TIME 0xFFFFFFFFu

/* Has the first TYKO_run from `inDelaySeconds` on call the function. Nobody is woken at that time: the host asks
 * TYKO_getNextPostponedEventTime. NULL without an engine or a callback, after a stop, or when memory is short. */
TYKO_API TYKO_MQ_TimedEvent* TYKO_triggerPostponedEvent(uint32_t inDelaySeconds, TYKO_TimedEventCallback inCallback,
                                                        void* inArgument);

/* Cancels a pending event and clears the handle. Ignores NULL. */
TYKO_API void TYKO_cancelPostponedEvent(TYKO_MQ_TimedEvent** ioEvent);

/* When the earliest event is due, in seconds since the Unix epoch, or TYKO_NO_EVENT_TIME. */
TYKO_API uint32_t TYKO_getNextPostponedEventTime(void);

/* Logs the queued triggers at the information level. */
TYKO_API void TYKO_DbgDump(void);

/* This build has no memory debugging: logs a warning and returns true. */
TYKO_API bool TYKO_debugMemory(uint32_t inUnused);

TYKO_END_DECLS

#endif /* TYKO_ENGINE_H_ */
