// The tags of a document's open elements.
#pragma once

#include <array>

#include "xlttags.h"

class XltUtilStack {
 public:
  // This also bounds the decoder's recursion, and that of freeing what it built.
  static constexpr size_t kMaxDepth = 256;

  // False when kMaxDepth elements are open.
  [[nodiscard]] bool push(XltTagID inTag) {
    if (depth_ == kMaxDepth) return false;
    tags_[depth_++] = inTag;
    return true;
  }

  // kTagNone when no element is open.
  XltTagID pop() { return depth_ > 0 ? tags_[--depth_] : kTagNone; }

 private:
  std::array<XltTagID, kMaxDepth> tags_{};
  size_t depth_ = 0;
};
