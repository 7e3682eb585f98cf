#include "hux_base64.h"

#include <array>

#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr size_t kGroupBytes = 3;
constexpr size_t kGroupChars = 4;
constexpr uint8_t kInvalid = 0xFF;

using Group = std::array<uint8_t, kGroupChars>;

constexpr std::array<uint8_t, 256> kValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(kInvalid);
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}();

void encodeGroup(tyko::Bytes inBytes, char* outChars) {
  uint32_t bits = 0;
  for (size_t i = 0; i < kGroupBytes; ++i) bits = bits << 8 | (i < inBytes.size() ? inBytes[i] : 0);
  for (size_t i = 0; i < kGroupChars; ++i) {
    outChars[i] = i <= inBytes.size() ? kAlphabet[bits >> (18 - 6 * i) & 0x3F] : kPad;
  }
}

// False when the text ends early. Blanks that end the text stand in for a missing fourth character, an invalid one.
bool takeGroup(tyko::ByteReader& ioText, Group& outGroup) {
  for (uint8_t& character : outGroup) {
    if (ioText.atEnd()) return false;
    ioText.skipBlanks();
    if (!ioText.takeU8(&character)) character = ' ';
  }
  return true;
}

// The number of bytes that the group holds, or 0 when it is invalid.
size_t decodeGroup(const Group& inGroup, std::array<uint8_t, kGroupBytes>& outBytes) {
  const size_t count = inGroup[3] != kPad ? 3 : inGroup[2] != kPad ? 2 : 1;
  uint32_t bits = 0;
  for (size_t i = 0; i < kGroupChars; ++i) {
    const uint8_t value = i <= count ? kValues[inGroup[i]] : 0;
    if (value == kInvalid) return 0;
    bits = bits << 6 | value;
  }
  outBytes = {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  return count;
}

}  // namespace

TYKO_Error HUX_b64Encode(const void* inData, uint32_t inLength, char** outText, uint32_t* outLength) {
  tyko::ByteBuffer text;
  TYKO_TRY(tyko::encodeBase64({static_cast<const uint8_t*>(inData), inLength}, text));
  *outLength = text.size();
  *outText = text.release().release();
  return TYKO_ERR_OK;
}

TYKO_Error HUX_b64Decode(const char* inText, uint32_t inTextLength, uint8_t* outBuffer, uint32_t* outLength,
                         uint32_t inBufferSize) {
  *outLength = 0;
  tyko::ByteReader text(std::string_view(inText, inTextLength));
  tyko::ByteWriter decoded({outBuffer, inBufferSize});
  while (!text.atEnd()) {
    Group group;
    if (!takeGroup(text, group)) {
      HUX_TRACE(ENGINE, "premature end of b64 data\n");
      return TYKO_ERR_INVALID_INPUT;
    }
    std::array<uint8_t, kGroupBytes> bytes;
    const size_t count = decodeGroup(group, bytes);
    if (count == 0) {
      HUX_TRACE(ENGINE, "invalid b64 character\n");
      return TYKO_ERR_INVALID_INPUT;
    }
    if (!decoded.put(tyko::Bytes(bytes.data(), count))) {
      HUX_TRACE(ENGINE, "decoded b64 too large to fit buffer\n");
      return TYKO_ERR_BUFFER_OVERFLOW;
    }
  }
  *outLength = static_cast<uint32_t>(decoded.written());
  return TYKO_ERR_OK;
}

namespace tyko {

TYKO_Error encodeBase64(Bytes inData, ByteBuffer& outText) {
  ByteBuffer text;
  if (inData.size() > ByteBuffer::kMaxSize || !text.resize(base64Length(inData.size()))) return TYKO_ERR_NO_MEMORY;
  ByteReader data(inData);
  for (char* group = text.chars(); !data.atEnd(); group += kGroupChars) {
    encodeGroup(asBytes(data.takeUpTo(kGroupBytes)), group);
  }
  outText = std::move(text);
  return TYKO_ERR_OK;
}

TYKO_Error decodeBase64(std::string_view inText, ByteBuffer& outData) {
  ByteBuffer data;
  if (inText.size() > ByteBuffer::kMaxSize || !data.resize(inText.size() / kGroupChars * kGroupBytes)) {
    return TYKO_ERR_NO_MEMORY;
  }
  uint32_t length = 0;
  TYKO_TRY(HUX_b64Decode(inText.data(), static_cast<uint32_t>(inText.size()), data.data(), &length, data.size()));
  data.truncate(length);
  outData = std::move(data);
  return TYKO_ERR_OK;
}

}  // namespace tyko
