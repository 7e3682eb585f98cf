#include "tyko_jni_utils.h"

#include <atomic>
#include <optional>

#include "tyko_utl_buffer.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_utf8.h"

using tyko::LocalRef;

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_4;
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00;
constexpr uint32_t kSurrogateBits = 10, kSurrogateMask = 0x3FF;
constexpr size_t kLongestModifiedSequence = 3;

std::atomic<JavaVM*> cached_jvm;

// Both belong to classes that are never unloaded.
std::atomic<jmethodID> s_exc_getMessage;
std::atomic<jclass> s_jstrCls;

jmethodID getMessageMethod(JNIEnv* inEnv) {
  if (s_exc_getMessage == nullptr) {
    const LocalRef throwable(inEnv, inEnv->FindClass("java/lang/Throwable"));
    if (throwable) s_exc_getMessage = inEnv->GetMethodID(throwable.get(), "getMessage", "()Ljava/lang/String;");
  }
  return s_exc_getMessage;
}

jclass stringClass(JNIEnv* inEnv) {
  if (s_jstrCls == nullptr) {
    const LocalRef found(inEnv, inEnv->FindClass("java/lang/String"));
    if (!found) return nullptr;
    const auto kept = static_cast<jclass>(inEnv->NewGlobalRef(found.get()));
    if (jclass none = nullptr; !s_jstrCls.compare_exchange_strong(none, kept)) tyko::deleteGlobalRef(inEnv, kept);
  }
  return s_jstrCls;
}

// May leave an exception of its own pending: getMessage can be overridden.
std::optional<uint32_t> numberInMessage(JNIEnv* inEnv, jthrowable inException) {
  const jmethodID getMessage = getMessageMethod(inEnv);
  if (getMessage == nullptr) return std::nullopt;
  const LocalRef message(inEnv, static_cast<jstring>(inEnv->CallObjectMethod(inException, getMessage)));
  if (inEnv->ExceptionCheck() || !message) return std::nullopt;
  const char* text = inEnv->GetStringUTFChars(message.get(), nullptr);
  if (text == nullptr) return std::nullopt;
  const std::optional<uint32_t> number = tyko::parseNumber(text);
  inEnv->ReleaseStringUTFChars(message.get(), text);
  return number;
}

struct Sequence {
  uint32_t value = 0;
  size_t size = 0;  // 0 when the bytes do not have the shape of a sequence
};

// Takes one UTF-8 sequence, or only its first byte when the shape is wrong. The reader is not at its end.
Sequence takeSequence(tyko::ByteReader& ioReader) {
  const auto lead = static_cast<uint8_t>(ioReader.takeUpTo(1).front());
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xC0 || lead >= 0xF8) return {};
  const size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  uint32_t value = lead & (0x7F >> size);
  tyko::ByteReader ahead = ioReader;
  for (size_t i = 1; i < size; ++i) {
    uint8_t next = 0;
    if (!ahead.takeU8(&next) || (next & 0xC0) != 0x80) return {};
    value = value << 6 | (next & 0x3F);
  }
  ioReader = ahead;
  return {value, size};
}

// Modified UTF-8 writes U+0000 in two bytes and each surrogate in three. Both pass, so that a text which came from Java
// goes back unchanged. Other overlong forms do not.
uint32_t characterOf(Sequence inSequence) {
  const bool isJavaZero = inSequence.value == 0 && inSequence.size == 2;
  const bool isShortest = inSequence.size != 0 && tyko::Utf8Char(inSequence.value).view().size() == inSequence.size;
  return isJavaZero || isShortest ? inSequence.value : kReplacementCharacter;
}

bool appendUtf16(uint32_t inCharacter, tyko::Vector<jchar>& ioUnits) {
  if (inCharacter < kFirstSupplementary) return ioUnits.push(static_cast<jchar>(inCharacter));
  const uint32_t bits = inCharacter - kFirstSupplementary;
  return ioUnits.push(static_cast<jchar>(kHighSurrogate | bits >> kSurrogateBits)) &&
         ioUnits.push(static_cast<jchar>(kLowSurrogate | (bits & kSurrogateMask)));
}

bool isSurrogate(uint32_t inUnit, uint32_t inHalf) { return (inUnit & ~kSurrogateMask) == inHalf; }

// The character that starts with this surrogate. Takes its second half, if it has one.
uint32_t joinSurrogates(uint32_t inFirst, tyko::ByteReader& ioReader) {
  tyko::ByteReader ahead = ioReader;
  const uint32_t second = ahead.atEnd() ? 0 : takeSequence(ahead).value;
  if (!isSurrogate(inFirst, kHighSurrogate) || !isSurrogate(second, kLowSurrogate)) return kReplacementCharacter;
  ioReader = ahead;
  return kFirstSupplementary + ((inFirst & kSurrogateMask) << kSurrogateBits | (second & kSurrogateMask));
}

// In place: no character grows.
void replaceSurrogates(char* ioText) {
  char* end = ioText;
  for (tyko::ByteReader reader(ioText); !reader.atEnd();) {
    const std::string_view rest = tyko::asText(reader.rest());
    const uint32_t unit = takeSequence(reader).value;
    const bool isHalf = isSurrogate(unit, kHighSurrogate) || isSurrogate(unit, kLowSurrogate);
    const tyko::Utf8Char joined(isHalf ? joinSurrogates(unit, reader) : 0);
    for (const char byte : isHalf ? joined.view() : rest.substr(0, rest.size() - reader.rest().size())) *end++ = byte;
  }
  *end = '\0';
}

// Leaves the VM's exception pending.
tyko::OwnedText modifiedUtf8Of(JNIEnv* inEnv, jstring inString) {
  const char* text = inEnv->GetStringUTFChars(inString, nullptr);
  if (text == nullptr) return nullptr;
  tyko::OwnedText copy = tyko::copyText(text);
  inEnv->ReleaseStringUTFChars(inString, text);
  return copy;
}

}  // namespace

jint JNU_SetJVM(JavaVM* inVm) {
  JavaVM* none = nullptr;
  cached_jvm.compare_exchange_strong(none, inVm);
  return kJniVersion;
}

JNIEnv* JNU_GetEnv() {
  JavaVM* vm = cached_jvm;
  void* env = nullptr;
  return vm != nullptr && vm->GetEnv(&env, kJniVersion) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

void JNU_throw(TYKO_Error inCode) {
  JNIEnv* env = JNU_GetEnv();
  if (inCode == TYKO_ERR_OK || env == nullptr || env->ExceptionCheck()) return;
  const LocalRef exceptionClass(env, env->FindClass("com/ostrel/tyko/TykoException"));
  if (exceptionClass) env->ThrowNew(exceptionClass.get(), tyko::DecimalText(static_cast<uint32_t>(inCode)).c_str());
}

TYKO_Error JNU_handleException(JNIEnv* inEnv) {
  if (!inEnv->ExceptionCheck()) return TYKO_ERR_OK;
  const LocalRef exception(inEnv, inEnv->ExceptionOccurred());
  inEnv->ExceptionClear();
  const std::optional<uint32_t> number = numberInMessage(inEnv, exception.get());
  inEnv->ExceptionClear();
  return number ? static_cast<TYKO_Error>(*number) : TYKO_ERR_UNSPECIFIED;
}

jobjectArray JNU_NewStringArray(JNIEnv* inEnv, jsize inCount) {
  const jclass elementClass = stringClass(inEnv);
  if (elementClass == nullptr) return nullptr;
  const LocalRef empty(inEnv, tyko::newJavaString(inEnv, ""));
  return empty ? inEnv->NewObjectArray(inCount, elementClass, empty.get()) : nullptr;
}

TYKO_Error JNU_GetStringArrayElement(JNIEnv* inEnv, jobjectArray inArray, jsize inIndex, char** outText) {
  *outText = nullptr;
  const LocalRef element(inEnv, static_cast<jstring>(inEnv->GetObjectArrayElement(inArray, inIndex)));
  if (JNU_handleException(inEnv) != TYKO_ERR_OK) return TYKO_ERR_NO_MEMORY;
  if (!element) return TYKO_ERR_OK;
  *outText = tyko::copyJavaString(inEnv, element.get());
  return tyko::orNoMemory(*outText != nullptr);
}

bool JNU_checkUtfString(JNIEnv*, const char* inText) {
  if (inText == nullptr) return false;
  for (tyko::ByteReader reader(inText); !reader.atEnd();) {
    const size_t size = takeSequence(reader).size;
    if (size == 0 || size > kLongestModifiedSequence) return false;
  }
  return true;
}

jstring tyko::newJavaString(JNIEnv* inEnv, const char* inText) {
  if (inText == nullptr) return nullptr;
  Vector<jchar> units;
  if (!units.reserve(TYKO_PL_strlen(inText) + 1)) return nullptr;
  for (ByteReader reader(inText); !reader.atEnd();) {
    if (!appendUtf16(characterOf(takeSequence(reader)), units)) return nullptr;
  }
  return inEnv->NewString(units.begin(), static_cast<jsize>(units.size()));
}

tyko::OwnedText tyko::utf8Of(JNIEnv* inEnv, jstring inString) {
  OwnedText text = modifiedUtf8Of(inEnv, inString);
  if (text) replaceSurrogates(text.get());
  return text;
}

char* tyko::copyJavaString(JNIEnv* inEnv, jstring inString) {
  OwnedText text = modifiedUtf8Of(inEnv, inString);
  inEnv->ExceptionClear();
  return text.release();
}

void tyko::deleteGlobalRef(JNIEnv* inEnv, jobject inReference) {
  if (inEnv != nullptr && inReference != nullptr) inEnv->DeleteGlobalRef(inReference);
}
