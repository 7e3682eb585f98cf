#include "tyko_utl_buffer.h"

#include <algorithm>

#include "tyko_pl_memory.h"

namespace tyko {

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& ioOther) noexcept {
  block_ = std::move(ioOther.block_);
  size_ = std::exchange(ioOther.size_, 0);
  capacity_ = std::exchange(ioOther.capacity_, 0);
  return *this;
}

bool ByteBuffer::reserve(size_t inSize) {
  OwnedText old;
  return (block_ && inSize <= capacity_) || moveTo(inSize, old);
}

bool ByteBuffer::resize(size_t inSize) {
  OwnedText old;
  const size_t more = inSize > size_ ? inSize - size_ : 0;
  if (!growFor(more, old)) return false;
  TYKO_PL_memset(chars() + size_, 0, more);
  setSize(inSize);
  return true;
}

bool ByteBuffer::assign(std::string_view inText) {
  // Text that lies inside the buffer fits it, so the block does not move under it.
  if (!reserve(inText.size())) return false;
  TYKO_PL_memmove(chars(), inText.data(), inText.size());
  setSize(inText.size());
  return true;
}

bool ByteBuffer::appendAll(std::initializer_list<std::string_view> inPieces) {
  uint64_t more = 0;
  for (const std::string_view piece : inPieces) more += piece.size();
  OwnedText old;
  if (!growFor(more, old)) return false;
  size_t size = size_;
  for (const std::string_view piece : inPieces) {
    TYKO_PL_memcpy(chars() + size, piece.data(), piece.size());
    size += piece.size();
  }
  setSize(size);
  return true;
}

bool ByteBuffer::appendFormat(const char* inFormat, ...) {
  va_list arguments;
  va_start(arguments, inFormat);
  const int length = TYKO_PL_vsnprintf(nullptr, 0, inFormat, arguments);
  va_end(arguments);

  OwnedText old;
  if (length < 0 || !growFor(length, old)) return false;
  va_start(arguments, inFormat);
  TYKO_PL_vsnprintf(chars() + size_, capacity_ - size_ + 1, inFormat, arguments);
  va_end(arguments);
  setSize(size_ + length);
  return true;
}

void ByteBuffer::truncate(size_t inSize) {
  if (inSize < size_) setSize(inSize);
}

void ByteBuffer::dropFront(size_t inCount) {
  const size_t kept = inCount < size_ ? size_ - inCount : 0;
  TYKO_PL_memmove(chars(), chars() + (size_ - kept), kept);
  truncate(kept);
}

OwnedText ByteBuffer::release() {
  if (!reserve(0)) return nullptr;
  size_ = capacity_ = 0;
  return std::move(block_);
}

bool ByteBuffer::moveTo(size_t inCapacity, OwnedText& outOld) {
  if (inCapacity > kMaxSize) return false;
  OwnedText block(static_cast<char*>(TYKO_PL_malloc(inCapacity + 1)));
  if (!block) return false;
  TYKO_PL_memcpy(block.get(), c_str(), size_t{size_} + 1);
  outOld = std::exchange(block_, std::move(block));
  capacity_ = static_cast<uint32_t>(inCapacity);
  return true;
}

bool ByteBuffer::growFor(uint64_t inMore, OwnedText& outOld) {
  if (block_ && inMore <= capacity_ - size_) return true;
  if (inMore > kMaxSize - size_) return false;
  const size_t doubled = std::min<size_t>(size_t{capacity_} * 2, kMaxSize);
  return moveTo(std::max(static_cast<size_t>(size_ + inMore), doubled), outOld);
}

void ByteBuffer::setSize(size_t inSize) {
  size_ = static_cast<uint32_t>(inSize);
  chars()[size_] = '\0';
}

}  // namespace tyko
