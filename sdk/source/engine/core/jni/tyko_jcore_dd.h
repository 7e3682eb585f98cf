// The download descriptor as a Java object, for a host's own JNI code: libtyko.so exports both functions.
#pragma once

#include <jni.h>

#include "tyko/download.h"

TYKO_BEGIN_DECLS

// A local reference to a new DownloadDescriptor, or null; no exception is left pending. A text that is not modified
// UTF-8 stays null in it. One thread at a time calls these two.
TYKO_API jobject TYKO_JCore_createJDD(JNIEnv* inEnv, const TYKO_DD* inDD);

// Lets go of the class that the first descriptor looked up.
TYKO_API void TYKO_JCore_terminateJDD(JNIEnv* inEnv);

TYKO_END_DECLS
