// Scoped owners over the engine's heap. Nothing here throws or aborts: when memory is short the owner is empty.
#pragma once

#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "tyko/base.h"

// A zeroed block for TYKO_PL_free; null when the size is 0 or memory is short.
void* TYKO_UTL_calloc(size_t inSize);

// A copy of the text, which must not be null, for TYKO_PL_free; null when memory is short.
char* TYKO_UTL_strdup(const char* inText);

namespace tyko {

// Ends an object that lives in a TYKO_PL_malloc block. Ignores null.
template <typename T>
void destroy(T* inObject) {
  if (inObject == nullptr) return;
  inObject->~T();
  TYKO_PL_free(inObject);
}

struct Destroy {
  template <typename T>
  void operator()(T* inObject) const {
    destroy(inObject);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, Destroy>;

// A terminated heap text.
using OwnedText = Owned<char>;

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* inObject) const {
    Release(inObject);
  }
};

// Owns an object that has a destroy function of its own: OwnedBy<TYKO_UTL_Mutex, TYKO_UTL_Mutex_close>.
template <typename T, auto Release>
using OwnedBy = std::unique_ptr<T, ReleaseWith<Release>>;

// A T{arguments...} on the engine's heap, so members without an initialiser are zero.
template <typename T, typename... Arguments>
[[nodiscard]] Owned<T> make(Arguments&&... inArguments) {
  void* block = TYKO_PL_malloc(sizeof(T));
  return Owned<T>(block == nullptr ? nullptr : new (block) T{std::forward<Arguments>(inArguments)...});
}

// A terminated copy of the bytes.
[[nodiscard]] OwnedText copyText(std::string_view inText);

// Replaces `ioText` by a copy of `inText`, or by nothing when that is null. False, with `ioText` unchanged, when
// memory is short.
[[nodiscard]] bool assignText(OwnedText& ioText, const char* inText);

// Runs an action at the end of the scope unless it was dismissed: for an undo that no owner expresses.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action inAction) : action_(std::move(inAction)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) action_();
  }

  void dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

}  // namespace tyko
