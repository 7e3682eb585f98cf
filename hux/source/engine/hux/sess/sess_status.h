// Answers the server's commands with Statuses.
#pragma once

#include "sess_data.h"

// Starts the next message and answers the STATUS queue in order; a Get then moves on to the RESULT queue. With
// SML_ERR_BUFFER_FULL the message can be ended, and the next one goes on where this one stopped.
// TYKO_ERR_UNSPECIFIED when messages are too small for the queue ever to shrink.
TYKO_Error SESS_processStatusQ(SESS_SessionData& ioSession);
