// The wake-up of a Java host: `inWakeUp` is a global reference to any object with a method "boolean signal()".
#include "tyko/platform_wakeup.h"
#include "tyko_jni_utils.h"

bool TYKO_PL_Async_signal(void* inWakeUp) {
  JNIEnv* env = JNU_GetEnv();
  if (env == nullptr || inWakeUp == nullptr) return true;

  // The method is looked up every time: the next engine's object may be of another class, even at the same address.
  const auto host = static_cast<jobject>(inWakeUp);
  const tyko::LocalRef hostClass(env, env->GetObjectClass(host));
  if (const jmethodID signal = env->GetMethodID(hostClass.get(), "signal", "()Z")) env->CallBooleanMethod(host, signal);
  if (env->ExceptionCheck()) env->ExceptionClear();
  return true;
}
