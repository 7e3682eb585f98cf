// Conversions between the toolkit's values and the session's records.
#pragma once

#include "sess_cmd.h"
#include "sml_owned.h"

constexpr std::string_view kFormatNode = "node";
constexpr std::string_view kFormatBase64 = "b64";

// The options that may follow a URI's last segment.
constexpr std::string_view kPropertyOption = "?prop=";
constexpr std::string_view kListOption = "?list=";

// From the toolkit. An absent value gives nothing, and so does a failure: TYKO_ERR_UNSPECIFIED for a value of the
// wrong kind, or TYKO_ERR_NO_MEMORY.
TYKO_Error pcdataToStr(tyko::OwnedText& outText, const SmlPcdata* inValue);
TYKO_Error pcdataToData(std::optional<SessData>& outData, const SmlPcdata* inValue);  // an empty value gives nothing
TYKO_Error pcdataToMeta(std::optional<SessMeta>& outMeta, const SmlPcdata* inValue);  // without Mark

// One to ten decimal digits. Anything else, and an absent value, gives TYKO_ERR_UNSPECIFIED and leaves the number.
TYKO_Error pcdataToIU32(uint32_t& outNumber, const SmlPcdata* inValue);

// To the toolkit, as opaque values. Each fills an empty field of a structure, which owns the value from then on. After
// TYKO_ERR_NO_MEMORY the field is still null.
TYKO_Error strToPcdata(SmlPcdata*& outField, const char* inText);  // null counts as the empty text
TYKO_Error iu32ToPcdata(SmlPcdata*& outField, uint32_t inNumber);
TYKO_Error dataToPcdata(SmlPcdata*& outField, tyko::Bytes inData);

// Leaves the field null when the meta has no Format, Type or size. NextNonce is not written.
TYKO_Error metaToPcdata(SmlPcdata*& outField, const SessMeta& inMeta);

// A terminated copy; null for no data or empty data.
TYKO_Error dataToStr(tyko::OwnedText& outText, const std::optional<SessData>& inData);

// At most eight hexadecimal digits; none mean 0. False, with the number left alone, for anything else.
bool hexToIU32(std::string_view inDigits, uint32_t& outNumber);

inline bool hasFormat(const SessItem& inItem, std::string_view inFormat) {
  return inItem.meta && inItem.meta->format && inItem.meta->format.get() == inFormat;
}

// When the item's own Format is "b64", decodes its data and makes that Format "bin". A failure changes nothing.
TYKO_Error decodeItemData(SessItem& ioItem);

// Turns the Format "b64" into "bin".
void setDecodedFormat(SessMeta& ioMeta);
