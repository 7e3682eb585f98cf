#include "tyko_jni_arguments.h"

#include "tyko_utl_logger.h"

namespace tyko {

NativeArguments::~NativeArguments() {
  for (size_t i = 0; i < textCount_; ++i) env_->ReleaseStringUTFChars(texts_[i].string, texts_[i].characters);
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
  const char* characters = textCount_ < kMaxStrings ? env_->GetStringUTFChars(inString, nullptr) : nullptr;
  if (characters == nullptr) return fail(TYKO_ERR_NO_MEMORY);
  texts_[textCount_++] = {inString, characters};
  return characters;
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
