// The download descriptor of OMA Download OTA 1.0.
#pragma once

#include <array>
#include <span>

#include "tyko/download.h"

// The first value of each known element. The texts lie in the parsed buffer.
struct DownloadDescriptor {
  uint32_t size = 0;
  std::array<const char*, TYKO_DD_FIELD_COUNT> text{};  // by TYKO_DDField; null when absent, and for the size
};

// Parses in place and allocates nothing. Each element that has content, known or not, also goes to
// TYKO_Downloader_setDdAttribute as it is met.
//
// It is strict: one flat `media` element, no DOCTYPE, no attribute but the namespace, UTF-8 or US-ASCII, and no
// reference to a character that XML forbids. One byte order mark may come first.
[[nodiscard]] bool OMADL_parseDD(std::span<char> ioText, DownloadDescriptor& outDescriptor);
