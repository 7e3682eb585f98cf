// For the steps that wait on a connection: a cancel queued meanwhile is the host's answer to what they wait for.
#pragma once

// Whether the host's TYKO_cancelSession waits in the trigger queue. On the host thread, inside a trigger; false
// without an engine.
bool HUX_TRG_isCancelQueued();
