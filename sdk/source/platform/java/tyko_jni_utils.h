// What every file of the JNI binding stands on: the VM, result codes as exceptions, and Java strings.
#pragma once

#include <jni.h>

#include "tyko/error.h"
#include "tyko_utl_owned.h"

// Starts the definition of a native method. Its declaration is the Java class.
#define TYKO_NATIVE extern "C" JNIEXPORT

// Keeps the first VM that it is given. Returns the JNI version that the binding needs.
jint JNU_SetJVM(JavaVM* inVm);

// Null when the calling thread is not attached to the VM; it is never attached here.
JNIEnv* JNU_GetEnv();

// Raises a TykoException whose message is the code, widened with its sign and written unsigned. Does nothing for
// TYKO_ERR_OK, or while an exception is pending: that one reaches Java instead.
void JNU_throw(TYKO_Error inCode);

// Clears the pending exception and returns the code that its message spells, or TYKO_ERR_UNSPECIFIED when it spells
// none. TYKO_ERR_OK without an exception.
TYKO_Error JNU_handleException(JNIEnv* inEnv);

// A local reference to an array of empty strings, or null.
jobjectArray JNU_NewStringArray(JNIEnv* inEnv, jsize inCount);

// Copies the element into a text for TYKO_PL_free, which is null for a null element and after TYKO_ERR_NO_MEMORY.
TYKO_Error JNU_GetStringArrayElement(JNIEnv* inEnv, jobjectArray inArray, jsize inIndex, char** outText);

// Whether the text has the shapes of modified UTF-8: whole sequences of one to three bytes, whatever their values.
bool JNU_checkUtfString(JNIEnv* inEnv, const char* inText);

namespace tyko {

// The one way to make a Java string, since the VM trusts what it is given and our texts come from the network. Takes
// UTF-8 and the VM's modified form of it; a byte that is neither becomes U+FFFD. A local reference, or null for a null
// text and when memory is short; the VM's exception may then be pending.
jstring newJavaString(JNIEnv* inEnv, const char* inText);

// The string in the UTF-8 that the tree and the servers use, which the VM's modified form is not: a surrogate pair
// becomes one character, and half a pair U+FFFD. Only U+0000 keeps its two bytes, since it would end the text. Null
// when memory is short; the VM's exception may then be pending.
OwnedText utf8Of(JNIEnv* inEnv, jstring inString);

// Copies the string's modified UTF-8 into a text for TYKO_PL_free. Null when memory is short. No exception is left.
char* copyJavaString(JNIEnv* inEnv, jstring inString);

// Deletes a local reference at the end of the scope. One call of `run` may last a whole download, so nothing may wait
// for the VM to do that.
template <typename T>
class [[nodiscard]] LocalRef {
 public:
  LocalRef(JNIEnv* inEnv, T inReference) : env_(inEnv), reference_(inReference) {}
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  ~LocalRef() {
    if (reference_ != nullptr) env_->DeleteLocalRef(reference_);
  }

  T get() const { return reference_; }
  explicit operator bool() const { return reference_ != nullptr; }

  T release() {
    const T reference = reference_;
    reference_ = nullptr;
    return reference;
  }

 private:
  JNIEnv* env_;
  T reference_;
};

// Ignores a null reference. Without an environment the reference cannot be deleted, and stays.
void deleteGlobalRef(JNIEnv* inEnv, jobject inReference);

}  // namespace tyko
