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

// Ends the request that the engine refused with `inReason` when it took it as the observers hear a session end that
// aborted with that code: no session of its type runs, and none was started for it.
void TYKO_CORE_Session_refuseRequest(TYKO_SessionType inType, TYKO_Error inReason);
