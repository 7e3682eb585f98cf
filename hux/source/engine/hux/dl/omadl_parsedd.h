// The download descriptor of OMA Download OTA 1.0.
#pragma once

#include <array>
#include <span>

#include "tyko/download.h"

// The value of each known element, and the first type. The texts lie in the parsed buffer.
struct DownloadDescriptor {
  uint32_t size = 0;
  std::array<const char*, TYKO_DD_FIELD_COUNT> text{};  // by TYKO_DDField; null when absent, and for the size
};

// Parses in place and allocates nothing. Each element, known or not, also goes to TYKO_Downloader_setDdAttribute as it
// is met, an empty one with the empty text.
//
// It reads what XML reads: line ends as LF, the five entities and numeric references, an empty-element tag as a pair
// with nothing between. It is strict: one flat `media` element in which no known element but `type` comes twice, no
// DOCTYPE, no attribute but the namespace, no entity that XML does not define, nothing after `media` but comments,
// processing instructions and white space, and UTF-8 or US-ASCII, named in any case, of characters that XML allows,
// also where references give them. One byte order mark may come first, and the XML declaration only right after it.
//
// What it takes that XML does not, each read as the text shows it: an "&" that begins no reference stands for itself;
// white space may follow the "<" of a start tag and of `</media>`, and stand between the "/" and the ">" of an
// empty-element tag; names are not held to XML's characters; and the declaration's values other than the version's
// place and the encoding are not checked.
[[nodiscard]] bool OMADL_parseDD(std::span<char> ioText, DownloadDescriptor& outDescriptor);
