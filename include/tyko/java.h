/* For a Java host's own JNI code, which it needs to start downloads. Only libtyko.so has these functions, and only
 * this header needs the JDK's. */
#ifndef TYKO_JAVA_H_
#define TYKO_JAVA_H_

#include <jni.h>

#include "tyko/download.h"

TYKO_BEGIN_DECLS

/* A local reference to a new com.ostrel.tyko.DownloadDescriptor, or NULL; no exception is left pending. A text that is
 * not modified UTF-8 stays null in it. One thread at a time calls these two functions. */
TYKO_API jobject TYKO_JCore_createJDD(JNIEnv* inEnv, const TYKO_DD* inDD);

/* Lets go of the class that the first descriptor looked up. Destroying the engine from Java does this. */
TYKO_API void TYKO_JCore_terminateJDD(JNIEnv* inEnv);

TYKO_END_DECLS

#endif /* TYKO_JAVA_H_ */
