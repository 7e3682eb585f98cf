#include "tyko_jni_arguments.h"

#include "tyko_utl_logger.h"

namespace tyko {

NativeArguments::~NativeArguments() {
  if (elements_ == nullptr) return;
  TYKO_LOG(CORE, VERBOSE, "\t ReleaseByteArrayElements\n");
  env_->ReleaseByteArrayElements(array_, elements_, 0);
}

std::nullptr_t NativeArguments::fail(TYKO_Error inCode) {
  if (!failed()) error_ = inCode;
  return nullptr;
}

const char* NativeArguments::optionalText(jstring inString) {
  if (inString == nullptr || failed()) return nullptr;
  OwnedText text = textCount_ < kMaxStrings ? utf8Of(env_, inString) : nullptr;
  if (!text) return fail(TYKO_ERR_NO_MEMORY);
  return (texts_[textCount_++] = std::move(text)).get();
}

const char* NativeArguments::text(jstring inString) {
  return inString != nullptr ? optionalText(inString) : fail(TYKO_ERR_INVALID_INPUT);
}

uint8_t* NativeArguments::bytes(jbyteArray inArray, jint inLength) {
  if (failed()) return nullptr;
  const jsize available = inArray != nullptr ? env_->GetArrayLength(inArray) : 0;
  if (inLength < 0 || inLength > available) return fail(TYKO_ERR_INVALID_INPUT);
  if (inArray == nullptr) return nullptr;
  TYKO_LOG(CORE, VERBOSE, "\t GetByteArrayElements\n");
  array_ = inArray;
  elements_ = env_->GetByteArrayElements(inArray, nullptr);
  return elements_ != nullptr ? reinterpret_cast<uint8_t*>(elements_) : fail(TYKO_ERR_NO_MEMORY);
}

}  // namespace tyko
