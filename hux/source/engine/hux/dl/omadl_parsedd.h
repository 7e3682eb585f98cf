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

// Parses in place and allocates nothing. Each element that has content, known or not, also goes to
// TYKO_Downloader_setDdAttribute as it is met.
//
// It is strict: one flat `media` element in which no known element but `type` comes twice, no DOCTYPE, no attribute
// but the namespace, and UTF-8 or US-ASCII, named in any case, of characters that XML allows, also where references
// give them. One byte order mark may come first, and the XML declaration only right after it.
[[nodiscard]] bool OMADL_parseDD(std::span<char> ioText, DownloadDescriptor& outDescriptor);
