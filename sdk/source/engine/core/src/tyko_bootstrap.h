// The host's callbacks for the running bootstrap. Called with the engine mutex held.
#pragma once

#include "tyko/bootstrap.h"

// They are kept from the moment the request is taken until the bootstrap ends.
void TYKO_BS_setCallbacks(const TYKO_BootCallbacks& inCallbacks, void* inCallbackContext);
void TYKO_BS_term();

// Each returns its callback's result, or TYKO_ERR_OPERATION_FAILED when there is none.

// The PIN comes later, as a HUX_TRG_MMI_PIN_ACCEPTED trigger; a refusal as a cancel.
TYKO_Error HUX_TRG_getPin();

// The length is the host's word: check it against the buffer.
TYKO_Error HUX_TRG_getNss(uint8_t* outBuffer, uint32_t inBufferSize, uint32_t* outLength);

// The text, which may be null, stays the host's: copy it before the next callback.
TYKO_Error HUX_TRG_getAddrType(const char* inAddress, const char** outType);
