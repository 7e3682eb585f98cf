// Calls from Java into the engine: the strings and arrays that a native was given.
#pragma once

#include <array>

#include "tyko_jni_utils.h"

namespace tyko {

// Holds the arguments' contents until the end of the scope. After the first failure the rest give null, so the
// native takes them all and then asks for error() once.
class NativeArguments {
 public:
  explicit NativeArguments(JNIEnv* inEnv) : env_(inEnv) {}
  NativeArguments(const NativeArguments&) = delete;
  NativeArguments& operator=(const NativeArguments&) = delete;
  ~NativeArguments();

  // TYKO_ERR_INVALID_INPUT for a missing string or a wrong length. TYKO_ERR_NO_MEMORY when the VM would not give the
  // contents; its own error may then be pending.
  TYKO_Error error() const { return error_; }
  bool failed() const { return error_ != TYKO_ERR_OK; }

  // The string as utf8Of gives it; null for a null one.
  const char* optionalText(jstring inString);
  const char* text(jstring inString);

  // The elements of the native's one array, of which it uses `inLength`. A null array has none, and gives null. What is
  // written to them reaches Java.
  uint8_t* bytes(jbyteArray inArray, jint inLength);

 private:
  static constexpr size_t kMaxStrings = 4;

  std::nullptr_t fail(TYKO_Error inCode);

  JNIEnv* env_;
  TYKO_Error error_ = TYKO_ERR_OK;
  std::array<OwnedText, kMaxStrings> texts_{};
  size_t textCount_ = 0;
  jbyteArray array_ = nullptr;
  jbyte* elements_ = nullptr;
};

}  // namespace tyko
