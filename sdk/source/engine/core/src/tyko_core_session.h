// What the core holds for a session, from the moment its request is taken until HUX_TRG_sessionStateChange reports its
// end. Called with the engine mutex held.
#pragma once

#include <optional>

#include "tyko_mq_queues.h"

// Moves a request's session context and callbacks into the core, and readies its record for the engine. Returns the
// type of the session asked for, or nothing for a trigger that is no request.
std::optional<TYKO_SessionType> TYKO_CORE_Session_takeRequest(TYKO_MQ_QueuedTrigger& ioItem);

// Destroys the session context of that type, and forgets the callbacks that came with it.
void TYKO_CORE_Session_dropRequest(TYKO_SessionType inType);

// Drops the request that the engine refused with `inReason` when it took it. First the refusal observer hears of it as
// of an aborted session, and may destroy the context itself.
void TYKO_CORE_Session_refuseRequest(TYKO_SessionType inType, TYKO_Error inReason);

// Replaces the refusal observer; null leaves none. A binding whose requests wait for an end uses it. Takes the engine
// mutex; TYKO_ERR_INVALID_CALL without an engine.
TYKO_Error TYKO_CORE_Session_setRefusalObserver(TYKO_SessionStateObserver inObserver);
