#include "tyko_jni_service.h"

#include "tyko_utl_logger.h"

namespace {

// Both belong to a class that is never unloaded.
std::atomic<jmethodID> s_describeThrowable, s_causeOfThrowable;

bool lookUpThrowable(JNIEnv* inEnv) {
  if (s_describeThrowable == nullptr || s_causeOfThrowable == nullptr) {
    const tyko::LocalRef throwable(inEnv, inEnv->FindClass("java/lang/Throwable"));
    if (throwable) {
      s_causeOfThrowable = inEnv->GetMethodID(throwable.get(), "getCause", "()Ljava/lang/Throwable;");
      s_describeThrowable = inEnv->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;");
    }
    inEnv->ExceptionClear();
  }
  return s_describeThrowable != nullptr && s_causeOfThrowable != nullptr;
}

// Its class and message, as Throwable.toString gives them. Null when describing it throws.
tyko::OwnedText describe(JNIEnv* inEnv, jthrowable inException) {
  const tyko::LocalRef description(inEnv,
                                   static_cast<jstring>(inEnv->CallObjectMethod(inException, s_describeThrowable)));
  inEnv->ExceptionClear();
  return description ? tyko::utf8Of(inEnv, description.get()) : nullptr;
}

// The code that an exception becomes says little of what went wrong, so the exception and the failure that it carries
// as its cause (the connection's IOException, say) are logged, with what the call was about. A host that shuts down
// makes its services throw TYKO_ERR_SHUTDOWN, and one that cancels TYKO_ERR_CANCELLED: that is no error.
void logThrown(JNIEnv* inEnv, const char* inMethod, const char* inSubject, jthrowable inException, TYKO_Error inCode) {
  const bool canDescribe = inException != nullptr && lookUpThrowable(inEnv);
  const tyko::OwnedText text = canDescribe ? describe(inEnv, inException) : nullptr;
  const tyko::LocalRef cause(
      inEnv, canDescribe ? static_cast<jthrowable>(inEnv->CallObjectMethod(inException, s_causeOfThrowable)) : nullptr);
  inEnv->ExceptionClear();
  const tyko::OwnedText causeText = cause ? describe(inEnv, cause.get()) : nullptr;
  const char* about = inSubject != nullptr ? inSubject : "";
  const char* aboutSeparator = inSubject != nullptr ? " for " : "";
  const char* causeSeparator = causeText ? ", caused by " : "";
  const char* causeWords = causeText ? causeText.get() : "";
  const bool isError = inCode != TYKO_ERR_SHUTDOWN && inCode != TYKO_ERR_CANCELLED;
  tyko::logRecord(TYKO_COMPONENT_CORE, isError ? TYKO_LOG_ERROR : TYKO_LOG_VERBOSE, TYKO_FILE_TAIL, __LINE__,
                  "Java %s%s%s threw %s%s%s\n", inMethod, aboutSeparator, about, text ? text.get() : "an exception",
                  causeSeparator, causeWords);
}

}  // namespace

namespace tyko {

bool lookUpMethods(JNIEnv* inEnv, jclass inClass, std::initializer_list<JavaMethod*> ioMethods) {
  for (JavaMethod* method : ioMethods) {
    method->id = inEnv->GetMethodID(inClass, method->name, method->signature);
    if (method->id == nullptr) return false;
  }
  return true;
}

bool JavaService::setObject(JNIEnv* inEnv, jobject inObject) {
  const jobject kept = inObject != nullptr ? inEnv->NewGlobalRef(inObject) : nullptr;
  deleteGlobalRef(inEnv, object_.exchange(kept));
  return kept != nullptr || inObject == nullptr;
}

JavaCall::JavaCall(const JavaService& inService) : env_(JNU_GetEnv()), object_(inService.object()) {
  if (env_ == nullptr || object_ == nullptr) error_ = TYKO_ERR_INVALID_CALL;
}

JavaCall::~JavaCall() {
  while (referenceCount_ > 0) env_->DeleteLocalRef(references_[--referenceCount_]);
}

template <typename T>
T JavaCall::own(T inReference) {
  if (inReference != nullptr && referenceCount_ < kMaxReferences) {
    references_[referenceCount_++] = inReference;
    return inReference;
  }
  if (inReference != nullptr) env_->DeleteLocalRef(inReference);
  noteAllocation(false);
  return nullptr;
}

void JavaCall::noteAllocation(bool inSucceeded) {
  if (inSucceeded) return;
  env_->ExceptionClear();
  error_ = TYKO_ERR_NO_MEMORY;
}

bool JavaCall::canAllocate(size_t inLength) {
  if (!failed()) noteAllocation(inLength <= INT32_MAX);
  return !failed();
}

jstring JavaCall::string(const char* inText) {
  return inText == nullptr || failed() ? nullptr : own(newJavaString(env_, inText));
}

jobjectArray JavaCall::strings(std::span<const char* const> inTexts) {
  if (!canAllocate(inTexts.size())) return nullptr;
  const jobjectArray array = own(JNU_NewStringArray(env_, static_cast<jsize>(inTexts.size())));
  for (size_t i = 0; i < inTexts.size() && !failed(); ++i) {
    if (inTexts[i] == nullptr) continue;
    const LocalRef item(env_, newJavaString(env_, inTexts[i]));
    if (item) env_->SetObjectArrayElement(array, static_cast<jsize>(i), item.get());
    noteAllocation(item && !env_->ExceptionCheck());
  }
  return failed() ? nullptr : array;
}

jbyteArray JavaCall::zeroedBytes(uint32_t inLength) {
  return canAllocate(inLength) ? own(env_->NewByteArray(static_cast<jsize>(inLength))) : nullptr;
}

jintArray JavaCall::zeroedInts(uint32_t inLength) {
  return canAllocate(inLength) ? own(env_->NewIntArray(static_cast<jsize>(inLength))) : nullptr;
}

jbyteArray JavaCall::bytes(const void* inData, uint32_t inLength) {
  const jbyteArray array = zeroedBytes(inLength);
  copyIn(array, inData, inLength);
  return array;
}

jbyteArray JavaCall::keptBytes(jbyteArray inSpare, uint32_t inLength) {
  if (inSpare != nullptr && (failed() || static_cast<uint32_t>(env_->GetArrayLength(inSpare)) == inLength))
    return inSpare;
  deleteGlobalRef(env_, inSpare);
  return static_cast<jbyteArray>(keep(zeroedBytes(inLength)));
}

jobject JavaCall::keep(jobject inObject) {
  if (inObject == nullptr || failed()) return nullptr;
  const jobject kept = env_->NewGlobalRef(inObject);
  noteAllocation(kept != nullptr);
  return kept;
}

bool JavaCall::canCall(const JavaMethod* inMethod) {
  if (!failed() && inMethod->id == nullptr) error_ = TYKO_ERR_INVALID_CALL;
  return !failed();
}

bool JavaCall::returnedNormally(const JavaMethod* inMethod) {
  threw_ = env_->ExceptionCheck();
  if (!threw_) return true;
  const LocalRef exception(env_, env_->ExceptionOccurred());
  const TYKO_Error code = JNU_handleException(env_);
  logThrown(env_, inMethod->name, subject_, exception.get(), code);
  error_ = code != TYKO_ERR_OK ? code : TYKO_ERR_UNSPECIFIED;
  return false;
}

void JavaCall::callVoid(const JavaMethod* inMethod, ...) {
  if (!canCall(inMethod)) return;
  va_list arguments;
  va_start(arguments, inMethod);
  env_->CallVoidMethodV(object_, inMethod->id, arguments);
  va_end(arguments);
  returnedNormally(inMethod);
}

jint JavaCall::callIntV(const JavaMethod* inMethod, va_list inArguments) {
  if (!canCall(inMethod)) return 0;
  const jint result = env_->CallIntMethodV(object_, inMethod->id, inArguments);
  return returnedNormally(inMethod) ? result : 0;
}

jint JavaCall::callInt(const JavaMethod* inMethod, ...) {
  va_list arguments;
  va_start(arguments, inMethod);
  const jint result = callIntV(inMethod, arguments);
  va_end(arguments);
  return result;
}

TYKO_Error JavaCall::callForCode(const JavaMethod* inMethod, ...) {
  va_list arguments;
  va_start(arguments, inMethod);
  const jint result = callIntV(inMethod, arguments);
  va_end(arguments);
  return failed() ? error_ : static_cast<TYKO_Error>(result);
}

jobject JavaCall::callObject(const JavaMethod* inMethod, ...) {
  if (!canCall(inMethod)) return nullptr;
  va_list arguments;
  va_start(arguments, inMethod);
  const jobject result = env_->CallObjectMethodV(object_, inMethod->id, arguments);
  va_end(arguments);
  return returnedNormally(inMethod) && result != nullptr ? own(result) : nullptr;
}

void JavaCall::copyIn(jbyteArray ioArray, const void* inData, uint32_t inLength) {
  if (failed() || inData == nullptr) return;
  env_->SetByteArrayRegion(ioArray, 0, static_cast<jsize>(inLength), static_cast<const jbyte*>(inData));
}

void JavaCall::copyOut(jbyteArray inArray, void* outBuffer, uint32_t inLength) {
  if (failed() || inLength == 0) return;
  env_->GetByteArrayRegion(inArray, 0, static_cast<jsize>(inLength), static_cast<jbyte*>(outBuffer));
}

}  // namespace tyko
