#include <utility>

#include "tyko/java.h"
#include "tyko_jni_utils.h"
#include "tyko_utl_logger.h"

using tyko::LocalRef;

namespace {

struct DescriptorClass {
  jclass reference = nullptr;  // global; the ids are valid while it is set
  jmethodID constructor = nullptr;
  jfieldID texts = nullptr;
  jfieldID size = nullptr;
};

DescriptorClass s_class;

bool lookUpClass(JNIEnv* inEnv) {
  if (s_class.reference != nullptr) return true;
  const LocalRef found(inEnv, inEnv->FindClass("com/ostrel/tyko/DownloadDescriptor"));
  if (!found) return false;
  s_class.constructor = inEnv->GetMethodID(found.get(), "<init>", "()V");
  if (s_class.constructor == nullptr) return false;
  s_class.texts = inEnv->GetFieldID(found.get(), "field", "[Ljava/lang/String;");
  if (s_class.texts == nullptr) return false;
  s_class.size = inEnv->GetFieldID(found.get(), "size", "J");
  if (s_class.size == nullptr) return false;
  s_class.reference = static_cast<jclass>(inEnv->NewGlobalRef(found.get()));
  return s_class.reference != nullptr;
}

bool storeText(JNIEnv* inEnv, jobjectArray ioTexts, jsize inIndex, const char* inText) {
  if (inText == nullptr) return true;
  if (!JNU_checkUtfString(inEnv, inText)) {
    TYKO_LOG(CORE, ERROR, "\t inDD->strField[%02d] = <<non-utf8 string>>\n", inIndex);
    return true;
  }
  TYKO_LOG(CORE, VERBOSE, "\t inDD->strField[%02d] = %s\n", inIndex, inText);
  const LocalRef text(inEnv, tyko::newJavaString(inEnv, inText));
  if (text) inEnv->SetObjectArrayElement(ioTexts, inIndex, text.get());
  return text && !inEnv->ExceptionCheck();
}

jobject newDescriptor(JNIEnv* inEnv, const TYKO_DD& inDD) {
  if (!lookUpClass(inEnv)) return nullptr;
  LocalRef descriptor(inEnv, inEnv->NewObject(s_class.reference, s_class.constructor));
  if (inEnv->ExceptionCheck() || !descriptor) return nullptr;
  inEnv->SetLongField(descriptor.get(), s_class.size, inDD.size);
  const LocalRef texts(inEnv, static_cast<jobjectArray>(inEnv->GetObjectField(descriptor.get(), s_class.texts)));
  for (jsize i = 0; texts && i < TYKO_DD_FIELD_COUNT; ++i) {
    if (!storeText(inEnv, texts.get(), i, inDD.strField[i])) {
      TYKO_LOG(CORE, VERBOSE, "\t Got error :( [jDD=%p]", static_cast<void*>(descriptor.get()));
      return nullptr;
    }
  }
  return descriptor.release();
}

}  // namespace

jobject TYKO_JCore_createJDD(JNIEnv* inEnv, const TYKO_DD* inDD) {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_JCore_createJDD");
  const jobject descriptor = inDD != nullptr ? newDescriptor(inEnv, *inDD) : nullptr;
  inEnv->ExceptionClear();
  TYKO_LOG(CORE, VERBOSE, "-TYKO_JCore_createJDD");
  return descriptor;
}

void TYKO_JCore_terminateJDD(JNIEnv* inEnv) { tyko::deleteGlobalRef(inEnv, std::exchange(s_class.reference, nullptr)); }
