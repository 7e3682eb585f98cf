/* The native half of Downloads.java. libtyko.so has no Java method that starts a download, so a host brings its own. */
#include <stddef.h>

#include "tyko/java.h"

static JavaVM* gVm;

/* Runs on the host thread, inside a native call that may last the whole download: it leaves no reference behind. */
static bool confirm(const TYKO_DD* inDescriptor, TYKO_SessionContext* inContext) {
  (void)inContext;
  JNIEnv* env = NULL;
  (*gVm)->GetEnv(gVm, (void**)&env, JNI_VERSION_1_4);
  jobject descriptor = TYKO_JCore_createJDD(env, inDescriptor);
  jclass downloads = descriptor ? (*env)->FindClass(env, "com/ostrel/tyko/example/Downloads") : NULL;
  jmethodID ask =
      downloads ? (*env)->GetStaticMethodID(env, downloads, "ask", "(Lcom/ostrel/tyko/DownloadDescriptor;)V") : NULL;
  if (ask) (*env)->CallStaticVoidMethod(env, downloads, ask, descriptor);
  const bool wasAsked = ask && !(*env)->ExceptionCheck(env);
  (*env)->ExceptionClear(env);
  (*env)->DeleteLocalRef(env, downloads);
  (*env)->DeleteLocalRef(env, descriptor);
  if (!wasAsked) TYKO_cancelSession();
  return false; /* The download waits for the answer. */
}

JNIEXPORT jint Java_com_ostrel_tyko_example_Downloads_trigger(JNIEnv* inEnv, jclass inClass, jstring inUrlNode) {
  (void)inClass;
  (*inEnv)->GetJavaVM(inEnv, &gVm);
  const char* urlNode = (*inEnv)->GetStringUTFChars(inEnv, inUrlNode, NULL);
  if (urlNode == NULL) return TYKO_ERR_NO_MEMORY;
  const TYKO_Error result = TYKO_triggerDLSession(urlNode, confirm, NULL, NULL);
  (*inEnv)->ReleaseStringUTFChars(inEnv, inUrlNode, urlNode);
  return result;
}
