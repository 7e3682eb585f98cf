/* The wake-up: a platform service. The shared library calls its Java host; a native host that links the static
 * library defines this function itself. */
#ifndef TYKO_PLATFORM_WAKEUP_H_
#define TYKO_PLATFORM_WAKEUP_H_

#include "tyko/base.h"

TYKO_BEGIN_DECLS

/* Asks the host to call TYKO_run soon on its host thread. `inWakeUp` is the object given to TYKO_create. It is called
 * on any thread, also from inside TYKO_run, so it only wakes that thread and never runs the engine itself. The result
 * is ignored. */
bool TYKO_PL_Async_signal(void* inWakeUp);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_WAKEUP_H_ */
