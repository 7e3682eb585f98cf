// The natives of TestNatives: the parts of libtyko.so that only native code can reach.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tyko/config.h"
#include "tyko/java.h"
#include "tyko/persistent_data.h"

// Each TEST_NATIVE is a thin JNI entry that turns Java arguments into C ones, calls the library
// and hands its result code back to the test. The storage natives open the data anew for each
// call, so they share no handle. The log natives and the failure natives instead keep state in the
// globals below, and so work in pairs: redirectLog before restoreLog, and a fail native before
// stopFailing.
#define TEST_NATIVE(Result, name) extern "C" JNIEXPORT Result Java_com_ostrel_tyko_TestNatives_##name

namespace {

std::string textOf(JNIEnv* inEnv, jstring inString) {
  // The text is copied before the release, since the characters belong to the VM and may not be
  // used after it.
  const char* characters = inEnv->GetStringUTFChars(inString, nullptr);
  std::string text = characters;
  inEnv->ReleaseStringUTFChars(inString, characters);
  return text;
}

// The persistent data at "Vendor\App".
auto openData() {
  // The deleter closes the data when the returned pointer dies. In a call such as
  // f(openData().get(), ...) that is the end of the full expression, after f has returned.
  TYKO_PersistentData* data = nullptr;
  TYKO_PersistentData_init(&data, "Vendor", "App");
  const auto close = [](TYKO_PersistentData* inData) { TYKO_PersistentData_term(&inData); };
  return std::unique_ptr<TYKO_PersistentData, decltype(close)>(data, close);
}

int savedStandardError = -1;

const JNINativeInterface_* vmFunctions;
JNINativeInterface_ failingFunctions;

template <typename Result, typename... Arguments>
Result outOfMemory(JNIEnv* inEnv, Arguments...) {
  // Mimics a JNI function that fails: an exception is pending and the result is null. Assigning
  // the template to a table entry deduces Result and Arguments from that entry's type.
  inEnv->ThrowNew(inEnv->FindClass("java/lang/OutOfMemoryError"), nullptr);
  return nullptr;
}

// The VM's own libraries read strings through the same table, so only one text fails.
const char* readUnlessMarked(JNIEnv* inEnv, jstring inString, jboolean* outIsCopy) {
  // Goes through the saved table, because inEnv's own entry is this function and would recurse.
  const char* text = vmFunctions->GetStringUTFChars(inEnv, inString, outIsCopy);
  if (std::string_view(text) != "unreadable") return text;
  inEnv->ReleaseStringUTFChars(inString, text);
  return outOfMemory<const char*>(inEnv);
}

// Copies the whole table, so that entries not replaced still reach the VM. Only the calling
// thread's JNIEnv is switched. Run stopFailing before overriding again, or vmFunctions would point
// at the failing table itself.
JNINativeInterface_& overrideFunctions(JNIEnv* ioEnv) {
  vmFunctions = ioEnv->functions;
  failingFunctions = *vmFunctions;
  ioEnv->functions = &failingFunctions;
  return failingFunctions;
}

}  // namespace

TEST_NATIVE(void, redirectLog)(JNIEnv* inEnv, jclass, jstring inFile) {
  savedStandardError = dup(STDERR_FILENO);
  const int file = open(textOf(inEnv, inFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 2 now refers to the open file too, so closing the first descriptor leaves the log
  // open.
  dup2(file, STDERR_FILENO);
  close(file);
}

TEST_NATIVE(void, restoreLog)(JNIEnv*, jclass) {
  dup2(savedStandardError, STDERR_FILENO);
  close(savedStandardError);
}

TEST_NATIVE(void, failNewArrays)(JNIEnv* ioEnv, jclass) { overrideFunctions(ioEnv).NewByteArray = outOfMemory; }

TEST_NATIVE(void, failStringReads)(JNIEnv* ioEnv, jclass) {
  overrideFunctions(ioEnv).GetStringUTFChars = readUnlessMarked;
}

TEST_NATIVE(void, stopFailing)(JNIEnv* ioEnv, jclass) { ioEnv->functions = vmFunctions; }

TEST_NATIVE(jint, triggerDMSessionAs)(JNIEnv* inEnv, jclass, jstring inInitiatorId) {
  TYKO_SessionContext* context = TYKO_createSessionContext(textOf(inEnv, inInitiatorId).c_str(), nullptr);
  return TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, context);
}

TEST_NATIVE(jint, setConnIdleTimeout)(JNIEnv*, jclass, jint inMillis) {
  return TYKO_Config_setConnIdleTimeout(inMillis);
}

TEST_NATIVE(jint, writeString)(JNIEnv* inEnv, jclass, jstring inName, jstring inValue) {
  return TYKO_PersistentData_writeString(openData().get(), textOf(inEnv, inName).c_str(),
                                         textOf(inEnv, inValue).c_str());
}

TEST_NATIVE(jint, readString)(JNIEnv* inEnv, jclass, jstring inName, jbyteArray ioBuffer, jintArray outLength) {
  // Passes the buffer's capacity in; the same variable then carries the length out to Java.
  uint32_t length = inEnv->GetArrayLength(ioBuffer);
  jbyte* buffer = inEnv->GetByteArrayElements(ioBuffer, nullptr);
  const TYKO_Error result = TYKO_PersistentData_readString(openData().get(), textOf(inEnv, inName).c_str(),
                                                           reinterpret_cast<char*>(buffer), &length);
  // Mode 0 copies the bytes back into the Java array and frees the buffer.
  inEnv->ReleaseByteArrayElements(ioBuffer, buffer, 0);
  inEnv->SetIntArrayRegion(outLength, 0, 1, reinterpret_cast<jint*>(&length));
  return result;
}

TEST_NATIVE(jint, writeInt)(JNIEnv* inEnv, jclass, jstring inName, jint inValue) {
  return TYKO_PersistentData_writeInt(openData().get(), textOf(inEnv, inName).c_str(), inValue);
}

TEST_NATIVE(jint, readInt)(JNIEnv* inEnv, jclass, jstring inName, jintArray outValue) {
  int32_t value = 0;
  const TYKO_Error result = TYKO_PersistentData_readInt(openData().get(), textOf(inEnv, inName).c_str(), &value);
  inEnv->SetIntArrayRegion(outValue, 0, 1, &value);
  return result;
}

TEST_NATIVE(jint, deleteKey)(JNIEnv*, jclass) { return TYKO_PersistentData_deleteKey(openData().get()); }

TEST_NATIVE(jobject, sampleDescriptor)(JNIEnv* inEnv, jclass) {
  // 4294967280 exceeds the largest jint, 2147483647; narrowed to 32 signed bits it would be -16.
  // Fields not named here start as zero.
  TYKO_DD descriptor{.size = 0xFFFFFFF0};
  descriptor.strField[TYKO_DD_OBJECT_URI] = "http://example.net/a";
  descriptor.strField[TYKO_DD_NAME] = "caf\xC3\xA9";
  // E2 opens a three-byte UTF-8 sequence and 82 is its second byte, so the text ends inside a
  // character. The name above ends in a complete two-byte one.
  descriptor.strField[TYKO_DD_VENDOR] = "cut \xE2\x82";
  descriptor.strField[TYKO_DD_INSTALL_PARAM] = "last";
  return TYKO_JCore_createJDD(inEnv, &descriptor);
}
