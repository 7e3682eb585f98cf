// The bounded reader and writer behind every wire and file format. An operation that returns false has neither moved
// the cursor nor written anything.
#pragma once

#include <algorithm>

#include "tyko_pl_memory.h"
#include "tyko_utl_str.h"

namespace tyko {

// Reads bytes or text that it does not own. Copy it to look ahead or to go back.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::string_view inText) : rest_(inText) {}
  explicit ByteReader(Bytes inBytes) : rest_(asText(inBytes)) {}

  size_t remaining() const { return rest_.size(); }
  bool atEnd() const { return rest_.empty(); }
  Bytes rest() const { return asBytes(rest_); }
  std::string_view restText() const { return rest_; }

  [[nodiscard]] bool skip(size_t inCount) {
    if (inCount > rest_.size()) return false;
    rest_.remove_prefix(inCount);
    return true;
  }

  [[nodiscard]] bool take(size_t inCount, std::string_view* outText) {
    if (inCount > rest_.size()) return false;
    *outText = takeUpTo(inCount);
    return true;
  }

  [[nodiscard]] bool take(size_t inCount, Bytes* outBytes) {
    if (inCount > rest_.size()) return false;
    *outBytes = asBytes(takeUpTo(inCount));
    return true;
  }

  // Takes `inCount` bytes, or all that are left when those are fewer.
  std::string_view takeUpTo(size_t inCount) {
    const std::string_view taken(rest_.data(), std::min(inCount, rest_.size()));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  [[nodiscard]] bool peekU8(uint8_t* outByte) const {
    if (rest_.empty()) return false;
    *outByte = static_cast<uint8_t>(rest_.front());
    return true;
  }

  [[nodiscard]] bool takeU8(uint8_t* outByte) { return peekU8(outByte) && skip(1); }

  [[nodiscard]] bool takeU16BigEndian(uint16_t* outValue) {
    Bytes b;
    if (!take(2, &b)) return false;
    *outValue = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
  }

  [[nodiscard]] bool takeU32LittleEndian(uint32_t* outValue) {
    Bytes b;
    if (!take(4, &b)) return false;
    *outValue = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
  }

  // A length byte, then that many bytes.
  [[nodiscard]] bool takeU8Prefixed(Bytes* outBytes) {
    uint8_t length = 0;
    return peekU8(&length) && length < rest_.size() && skip(1) && take(length, outBytes);
  }

  // WBXML's mb_u_int32: seven bits a byte, most significant first, the top bit set on all bytes but the last.
  enum class MultiByte { kOk, kCutOff, kTooLarge };
  [[nodiscard]] MultiByte takeMultiByteU32(uint32_t* outValue) {
    ByteReader ahead = *this;
    uint32_t value = 0;
    for (uint8_t byte = 0; ahead.takeU8(&byte);) {
      if (value > UINT32_MAX >> 7) return MultiByte::kTooLarge;
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) != 0) continue;
      *outValue = value;
      *this = ahead;
      return MultiByte::kOk;
    }
    return MultiByte::kCutOff;
  }

  bool startsWith(std::string_view inText) const { return rest_.starts_with(inText); }

  // Steps over `inText` or `inChar` when it comes next.
  bool consume(std::string_view inText) { return startsWith(inText) && skip(inText.size()); }
  bool consume(char inChar) { return rest_.starts_with(inChar) && skip(1); }

  // Takes what comes before the next delimiter, and steps over the delimiter too.
  [[nodiscard]] bool takeUntil(std::string_view inDelimiter, std::string_view* outText) {
    return take(rest_.find(inDelimiter), outText) && skip(inDelimiter.size());
  }

  [[nodiscard]] bool takeUntil(char inDelimiter, std::string_view* outText) {
    return take(rest_.find(inDelimiter), outText) && skip(1);
  }

  // Like takeUntil, but the end of the input also ends the field.
  std::string_view takeField(char inDelimiter) {
    const std::string_view field = takeUpTo(rest_.find(inDelimiter));
    consume(inDelimiter);
    return field;
  }

  template <typename Predicate>
  std::string_view takeWhile(Predicate inAccepts) {
    return takeUpTo(std::find_if_not(rest_.begin(), rest_.end(), inAccepts) - rest_.begin());
  }

  void skipBlanks() {
    takeWhile([](char inChar) { return isBlank(inChar); });
  }

 private:
  std::string_view rest_;
};

// Writes into a block that it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<uint8_t> outBlock) : block_(outBlock.data()), capacity_(outBlock.size()) {}

  // A writer that stores nothing, to learn the size of what would be written.
  static ByteWriter counting(size_t inLimit = UINT32_MAX) { return ByteWriter(inLimit); }

  size_t written() const { return written_; }
  size_t remaining() const { return capacity_ - written_; }

  [[nodiscard]] bool put(std::string_view inText) {
    if (inText.size() > remaining()) return false;
    if (block_ != nullptr) TYKO_PL_memcpy(block_ + written_, inText.data(), inText.size());
    written_ += inText.size();
    return true;
  }

  [[nodiscard]] bool put(Bytes inBytes) { return put(asText(inBytes)); }
  [[nodiscard]] bool putU8(uint8_t inByte) { return put(Bytes(&inByte, 1)); }

  [[nodiscard]] bool putU32LittleEndian(uint32_t inValue) {
    const uint8_t bytes[] = {static_cast<uint8_t>(inValue), static_cast<uint8_t>(inValue >> 8),
                             static_cast<uint8_t>(inValue >> 16), static_cast<uint8_t>(inValue >> 24)};
    return put(bytes);
  }

 private:
  explicit ByteWriter(size_t inLimit) : capacity_(inLimit) {}

  uint8_t* block_ = nullptr;
  size_t capacity_;
  size_t written_ = 0;
};

}  // namespace tyko
