// Growable storage on the engine's heap. An operation that returns false ran out of memory and changed nothing.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

namespace tyko {

// Bytes or text of any content. A terminator that is not counted always follows, so c_str() is safe.
// What is appended or assigned may lie inside the buffer itself, except for the arguments of a format.
class ByteBuffer {
 public:
  static constexpr size_t kMaxSize = 0x7FFFFFFE;

  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& ioOther) noexcept { *this = std::move(ioOther); }
  ByteBuffer& operator=(ByteBuffer&& ioOther) noexcept;

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Null until the buffer has held something.
  uint8_t* data() { return reinterpret_cast<uint8_t*>(block_.get()); }
  char* chars() { return block_.get(); }

  std::span<uint8_t> span() { return {data(), size_}; }
  Bytes bytes() const { return asBytes(view()); }
  std::string_view view() const { return {c_str(), size_}; }
  const char* c_str() const { return orEmpty(block_.get()); }

  // Makes room for exactly `inSize` bytes when there is less.
  [[nodiscard]] bool reserve(size_t inSize);

  // New bytes are zero. After success data() is not null, also for size 0.
  [[nodiscard]] bool resize(size_t inSize);

  [[nodiscard]] bool assign(std::string_view inText);
  [[nodiscard]] bool assign(Bytes inBytes) { return assign(asText(inBytes)); }

  [[nodiscard]] bool append(std::string_view inText) { return appendAll({inText}); }
  [[nodiscard]] bool append(Bytes inBytes) { return append(asText(inBytes)); }
  [[nodiscard]] bool append(char inByte) { return append(std::string_view(&inByte, 1)); }
  [[nodiscard]] bool appendAll(std::initializer_list<std::string_view> inPieces);
  [[nodiscard]] bool appendFormat(const char* inFormat, ...) TYKO_PRINTF(2, 3);

  // These keep the block. A count beyond the size means all of it.
  void truncate(size_t inSize);
  void dropFront(size_t inCount);
  void clear() { truncate(0); }

  // Hands the terminated block over and leaves the buffer empty. Null only when the buffer had no block and none can
  // be made.
  [[nodiscard]] OwnedText release();

 private:
  // Moves to a block of `inCapacity` bytes. The old one goes to `outOld`, since the caller's input may lie in it.
  bool moveTo(size_t inCapacity, OwnedText& outOld);
  bool growFor(uint64_t inMore, OwnedText& outOld);
  void setSize(size_t inSize);

  OwnedText block_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// A list or stack of movable values. Growing moves them, so pointers into it do not survive a push.
template <typename T>
class Vector {
 public:
  Vector() = default;
  Vector(Vector&& ioOther) noexcept { swap(ioOther); }
  Vector& operator=(Vector&& ioOther) noexcept {
    Vector(std::move(ioOther)).swap(*this);
    return *this;
  }
  ~Vector() {
    clear();
    TYKO_PL_free(items_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  T& operator[](size_t inIndex) { return items_[inIndex]; }
  const T& operator[](size_t inIndex) const { return items_[inIndex]; }
  T& back() { return items_[size_ - 1]; }
  const T& back() const { return items_[size_ - 1]; }

  [[nodiscard]] bool reserve(size_t inCount) {
    if (inCount <= capacity_) return true;
    if (inCount > ByteBuffer::kMaxSize / sizeof(T)) return false;
    T* items = static_cast<T*>(TYKO_PL_malloc(inCount * sizeof(T)));
    if (items == nullptr) return false;
    std::uninitialized_move(begin(), end(), items);
    std::destroy(begin(), end());
    TYKO_PL_free(std::exchange(items_, items));
    capacity_ = inCount;
    return true;
  }

  [[nodiscard]] bool push(T inItem) {
    if (size_ == capacity_ && !reserve(capacity_ == 0 ? kFirstCapacity : capacity_ * 2)) return false;
    new (items_ + size_++) T(std::move(inItem));
    return true;
  }

  void pop() { std::destroy_at(items_ + --size_); }

  void clear() {
    while (!empty()) pop();
  }

 private:
  static constexpr size_t kFirstCapacity = 8;

  void swap(Vector& ioOther) {
    std::swap(items_, ioOther.items_);
    std::swap(size_, ioOther.size_);
    std::swap(capacity_, ioOther.capacity_);
  }

  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tyko
