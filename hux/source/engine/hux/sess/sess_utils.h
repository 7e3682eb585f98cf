// Turns the toolkit's values into the session's records. The other direction is in sess_outgoing.h.
#pragma once

#include "sess_cmd.h"
#include "sml_owned.h"

constexpr std::string_view kFormatNode = "node";
constexpr std::string_view kFormatBase64 = "b64";

// The options that may follow a URI's last segment.
constexpr std::string_view kPropertyOption = "?prop=";
constexpr std::string_view kListOption = "?list=";

// An absent value gives nothing, and so does a failure: TYKO_ERR_UNSPECIFIED for a value of the
// wrong kind, or TYKO_ERR_NO_MEMORY.
TYKO_Error pcdataToStr(tyko::OwnedText& outText, const SmlPcdata* inValue);
TYKO_Error pcdataToData(std::optional<SessData>& outData, const SmlPcdata* inValue);  // an empty value gives nothing
TYKO_Error pcdataToMeta(std::optional<SessMeta>& outMeta, const SmlPcdata* inValue);  // without Mark

// One to ten decimal digits. Anything else, and an absent value, gives TYKO_ERR_UNSPECIFIED and leaves the number.
TYKO_Error pcdataToIU32(uint32_t& outNumber, const SmlPcdata* inValue);

// The bytes as a terminated text, which stays the data's. Null when there are none.
inline const char* dataToStr(const std::optional<SessData>& inData) {
  return inData && !inData->empty() ? inData->c_str() : nullptr;
}

// Up to eight hexadecimal digits, where none are 0. Anything else gives false and leaves the number.
bool hexToIU32(std::string_view inDigits, uint32_t& outNumber);

inline bool hasFormat(const SessItem& inItem, std::string_view inFormat) {
  return inItem.meta && inItem.meta->format && inItem.meta->format.get() == inFormat;
}

// When the item's own Format is "b64", decodes its data and makes that Format "bin". A failure changes nothing.
TYKO_Error decodeItemData(SessItem& ioItem);

// Turns the Format "b64" into "bin".
void setDecodedFormat(SessMeta& ioMeta);
