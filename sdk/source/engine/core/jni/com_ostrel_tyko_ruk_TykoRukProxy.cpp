// The switch for the alternative download mode.
#include "tyko/download.h"
#include "tyko_jni_utils.h"

TYKO_NATIVE jint Java_com_ostrel_tyko_ruk_TykoRukProxy_create(JNIEnv*, jobject) { return TYKO_RUK_create(); }

TYKO_NATIVE void Java_com_ostrel_tyko_ruk_TykoRukProxy_destroy(JNIEnv*, jobject) { TYKO_RUK_destroy(); }
