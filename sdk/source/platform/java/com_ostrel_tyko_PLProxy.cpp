// The base class of the Java services has no native state.
#include "tyko_jni_utils.h"

TYKO_NATIVE void Java_com_ostrel_tyko_PLProxy_initIDs(JNIEnv*, jclass) {}

TYKO_NATIVE void Java_com_ostrel_tyko_PLProxy_initInstance(JNIEnv*, jobject) {}
