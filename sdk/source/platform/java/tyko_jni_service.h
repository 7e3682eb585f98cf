// Calls from the engine into Java: the object that the host registered for a service, and one call of its methods.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <initializer_list>
#include <span>

#include "tyko_jni_utils.h"

namespace tyko {

struct JavaMethod {
  const char* name;
  const char* signature;
  jmethodID id = nullptr;
};

// Fills in the ids in order. The first method that is missing ends it, with the VM's error pending for the native's
// caller.
bool lookUpMethods(JNIEnv* inEnv, jclass inClass, std::initializer_list<JavaMethod*> ioMethods);

// The registered object of one service. The host does not change it while another thread is in a call of it.
class JavaService {
 public:
  // Replaces the object; null leaves none. False, with none left, when memory is short.
  bool setObject(JNIEnv* inEnv, jobject inObject);

  jobject object() const { return object_; }
  bool isRegistered() const { return object() != nullptr; }

 private:
  std::atomic<jobject> object_{nullptr};
};

// One call into Java with the arguments made for it. After the first failure the rest is skipped, so the caller asks
// for error() once. No exception stays pending, and the local references go with the scope.
class JavaCall {
 public:
  explicit JavaCall(const JavaService& inService);
  JavaCall(const JavaCall&) = delete;
  JavaCall& operator=(const JavaCall&) = delete;
  ~JavaCall();

  // TYKO_ERR_NO_MEMORY for an argument that could not be made, TYKO_ERR_INVALID_CALL on a thread that the VM does not
  // know or for a method that was never found, or the code of the method's exception, which is never TYKO_ERR_OK.
  TYKO_Error error() const { return error_; }
  bool failed() const { return error_ != TYKO_ERR_OK; }
  bool threw() const { return threw_; }

  // Null on a thread that the VM does not know.
  JNIEnv* env() const { return env_; }

  // What the call is about, for the line that logs an exception: a text that outlives the call, or null.
  void setSubject(const char* inSubject) { subject_ = inSubject; }

  // Arguments; null after a failure. A null text gives null, and a null item the empty string.
  jstring string(const char* inText);
  jobjectArray strings(std::span<const char* const> inTexts);
  jbyteArray bytes(const void* inData, uint32_t inLength);
  jbyteArray zeroedBytes(uint32_t inLength);
  jintArray zeroedInts(uint32_t inLength);

  // A global reference to an array of that length: `inSpare` if it is one, else a new one. Takes over `inSpare`, which
  // is a global reference or null.
  jbyteArray keptBytes(jbyteArray inSpare, uint32_t inLength);

  // A global reference to a result, which outlives the call and is the caller's to delete. Null for null.
  jobject keep(jobject inObject);

  // The arguments are those of the method's signature. The result is 0 or null after a failure.
  void callVoid(const JavaMethod* inMethod, ...);
  jint callInt(const JavaMethod* inMethod, ...);
  jobject callObject(const JavaMethod* inMethod, ...);

  // For a method that returns a result code: that, or else error().
  TYKO_Error callForCode(const JavaMethod* inMethod, ...);

  // Copy the first bytes of an array, which has that many. They do nothing after a failure.
  void copyIn(jbyteArray ioArray, const void* inData, uint32_t inLength);
  void copyOut(jbyteArray inArray, void* outBuffer, uint32_t inLength);

 private:
  static constexpr size_t kMaxReferences = 4;

  template <typename T>
  T own(T inReference);
  void noteAllocation(bool inSucceeded);
  bool canAllocate(size_t inLength);
  bool canCall(const JavaMethod* inMethod);
  bool returnedNormally(const JavaMethod* inMethod);
  jint callIntV(const JavaMethod* inMethod, va_list inArguments);

  JNIEnv* env_;
  jobject object_;
  const char* subject_ = nullptr;
  TYKO_Error error_ = TYKO_ERR_OK;
  bool threw_ = false;
  std::array<jobject, kMaxReferences> references_{};
  size_t referenceCount_ = 0;
};

// A count from Java as a length of at most `inLimit`; a negative one is 0.
constexpr uint32_t clampCount(jint inCount, uint32_t inLimit) {
  return inCount <= 0 ? 0 : std::min(static_cast<uint32_t>(inCount), inLimit);
}

}  // namespace tyko
