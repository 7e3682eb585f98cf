#include "tyko_bootstrap.h"

#include "hux_base64.h"
#include "tyko_core_context.h"
#include "tyko_utl_hex.h"
#include "tyko_utl_logger.h"

namespace {

template <typename Callback, typename... Arguments>
TYKO_Error askHost(Callback TYKO_BootCallbacks::*inCallback, Arguments... inArguments) {
  const TYKO_BootContext& boot = TYKO_CORE_Context_get()->boot;
  const Callback callback = boot.callbacks.*inCallback;
  return callback != nullptr ? callback(inArguments..., boot.callbackContext) : TYKO_ERR_OPERATION_FAILED;
}

// The block has as many bytes as the text has characters.
TYKO_Error decodeInto(uint8_t* outBlock, uint32_t* outLength, const char* inText, uint32_t inTextLength,
                      TYKO_MsgEncoding inEncoding) {
  TYKO_Error result = TYKO_ERR_INVALID_INPUT;
  if (inEncoding == TYKO_MSG_ENCODING_HEX) {
    result = TYKO_UTL_hexDecode(inText, outBlock, inTextLength);
    *outLength = inTextLength / 2;
    if (result != TYKO_ERR_OK) TYKO_LOG(CORE, ERROR, "bad message: must be even number of hex digits\n");
  } else if (inEncoding == TYKO_MSG_ENCODING_BASE64) {
    result = HUX_b64Decode(inText, inTextLength, outBlock, outLength, inTextLength);
    if (result != TYKO_ERR_OK) TYKO_LOG(CORE, ERROR, "bad message: must be bin64 encoded\n");
  }
  return result;
}

}  // namespace

void TYKO_BS_setCallbacks(const TYKO_BootCallbacks& inCallbacks, void* inCallbackContext) {
  TYKO_CORE_Context_get()->boot = {inCallbacks, inCallbackContext};
}

void TYKO_BS_term() { TYKO_CORE_Context_get()->boot = {}; }

TYKO_Error HUX_TRG_getPin() {
  uint32_t unused = 0;
  return askHost(&TYKO_BootCallbacks::getPin, &unused);
}

TYKO_Error HUX_TRG_getNss(uint8_t* outBuffer, uint32_t inBufferSize, uint32_t* outLength) {
  return askHost(&TYKO_BootCallbacks::getNss, outBuffer, inBufferSize, outLength);
}

TYKO_Error HUX_TRG_getAddrType(const char* inAddress, const char** outType) {
  return askHost(&TYKO_BootCallbacks::getAddrType, inAddress, outType);
}

TYKO_Error TYKO_Decode_decodeMsg(uint8_t** outMessage, uint32_t* outLength, const char* inText, uint32_t inTextLength,
                                 TYKO_MsgEncoding inEncoding) {
  *outMessage = nullptr;
  tyko::Owned<uint8_t> block(static_cast<uint8_t*>(TYKO_PL_malloc(inTextLength > 0 ? inTextLength : 1)));
  if (!block) return TYKO_ERR_NO_MEMORY;
  const TYKO_Error result = decodeInto(block.get(), outLength, inText, inTextLength, inEncoding);
  if (result == TYKO_ERR_OK) *outMessage = block.release();
  return result;
}
