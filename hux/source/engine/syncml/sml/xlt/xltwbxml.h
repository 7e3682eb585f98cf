// The bytes of the WBXML format that mean the same in every vocabulary.
#pragma once

#include <cstdint>

namespace tyko::wbxml {

constexpr uint8_t kSwitchPage = 0x00;
constexpr uint8_t kEnd = 0x01;
constexpr uint8_t kEntity = 0x02;
constexpr uint8_t kInlineString = 0x03;
constexpr uint8_t kLiteral = 0x04;  // a tag code: it combines with the two bits below
constexpr uint8_t kProcessingInstruction = 0x43;
constexpr uint8_t kTableString = 0x83;
constexpr uint8_t kOpaque = 0xC3;

// The first of three extension tokens each: followed by a text, by a number, by nothing.
constexpr uint8_t kExtensionWithText = 0x40;
constexpr uint8_t kExtensionWithNumber = 0x80;
constexpr uint8_t kExtension = 0xC0;

constexpr uint8_t kTagCodeMask = 0x3F;
constexpr uint8_t kHasContent = 0x40;
constexpr uint8_t kHasAttributes = 0x80;

constexpr uint8_t kVersion11 = 0x01;
constexpr uint8_t kVersion12 = 0x02;
constexpr uint8_t kVersion13 = 0x03;
constexpr uint8_t kCharsetLatin1 = 0x04;
constexpr uint8_t kCharsetUtf8 = 0x6A;

}  // namespace tyko::wbxml
