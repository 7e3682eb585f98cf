#include "tyko_utl_hex.h"

#include "tyko_pl_string_utils.h"

void TYKO_UTL_hexEncode(const uint8_t* inBytes, char* outText, uint32_t inLength) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < inLength; ++i) {
    *outText++ = kDigits[inBytes[i] >> 4];
    *outText++ = kDigits[inBytes[i] & 0x0F];
  }
}

TYKO_Error TYKO_UTL_hexDecode(const char* inText, uint8_t* outBytes, uint32_t inTextLength) {
  if (inTextLength % 2 != 0) return TYKO_ERR_INVALID_INPUT;
  for (uint32_t i = 0; i < inTextLength; i += 2) {
    const int high = tyko::hexDigitValue(inText[i]);
    const int low = tyko::hexDigitValue(inText[i + 1]);
    if (high < 0 || low < 0) return TYKO_ERR_INVALID_INPUT;
    *outBytes++ = static_cast<uint8_t>(high << 4 | low);
  }
  return TYKO_ERR_OK;
}
