// Base64 with the standard alphabet and padding (RFC 4648). A utility, for every layer to use.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_buffer.h"

// Encodes into a terminated heap text for TYKO_PL_free, without line breaks. After TYKO_ERR_NO_MEMORY the
// out-parameters are unwritten.
TYKO_Error HUX_b64Encode(const void* inData, uint32_t inLength, char** outText, uint32_t* outLength);

// Blanks may stand before any character but not after the last group, and groups may follow a padded one. Fails with
// TYKO_ERR_INVALID_INPUT or TYKO_ERR_BUFFER_OVERFLOW, and `outLength` 0. The buffer may be the text itself.
TYKO_Error HUX_b64Decode(const char* inText, uint32_t inTextLength, uint8_t* outBuffer, uint32_t* outLength,
                         uint32_t inBufferSize);

namespace tyko {

constexpr size_t base64Length(size_t inByteCount) { return (inByteCount + 2) / 3 * 4; }

// The same two, replacing a buffer's content after success. The input may lie in that buffer.
[[nodiscard]] TYKO_Error encodeBase64(Bytes inData, ByteBuffer& outText);
[[nodiscard]] TYKO_Error decodeBase64(std::string_view inText, ByteBuffer& outData);

}  // namespace tyko
