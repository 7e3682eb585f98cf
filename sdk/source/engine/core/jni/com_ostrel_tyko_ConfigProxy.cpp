// The natives of ConfigProxy: each is one getter or setter of tyko/config.h. A setter throws its failure.
#include "tyko/config.h"
#include "tyko_core_mutex.h"
#include "tyko_jni_arguments.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_str.h"

namespace {

template <typename Setter>
void setText(JNIEnv* inEnv, jstring inText, Setter inSetter) {
  tyko::NativeArguments arguments(inEnv);
  const char* text = arguments.optionalText(inText);
  JNU_throw(arguments.failed() ? arguments.error() : inSetter(text));
}

// The lock keeps another thread from replacing the text while it is copied.
jstring getText(JNIEnv* inEnv, const char* (*inGetter)()) {
  const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
  return tyko::newJavaString(inEnv, inGetter());
}

void setHttpAuthentication(JNIEnv* inEnv, jint inLevel, jstring inUserName, jstring inPassword, const char* inWhich,
                           TYKO_Error (*inSetter)(int32_t, const char*, const char*)) {
  tyko::NativeArguments arguments(inEnv);
  const char* userName = arguments.optionalText(inUserName);
  const char* password = arguments.optionalText(inPassword);
  if (arguments.failed()) return JNU_throw(arguments.error());
  TYKO_LOG(CORE, VERBOSE, "set %s authentication: level %d, user %s\n", inWhich, inLevel, tyko::orNullWord(userName));
  const TYKO_Error result = inSetter(inLevel, userName, password);
  TYKO_LOG(CORE, VERBOSE, "\t result =0x%x", result);
  JNU_throw(result);
}

// Stops at the first field that the object lacks, with the VM's error pending.
void fillAccountFields(JNIEnv* inEnv, jobject ioObject, const char* inRoot, bool inIsExclusive, bool inUpdateInactive) {
  const tyko::LocalRef objectClass(inEnv, inEnv->GetObjectClass(ioObject));
  const jfieldID rootField = inEnv->GetFieldID(objectClass.get(), "dm12root", "Ljava/lang/String;");
  if (rootField == nullptr) return;
  const tyko::LocalRef root(inEnv, tyko::newJavaString(inEnv, inRoot));
  if (!root) return;
  inEnv->SetObjectField(ioObject, rootField, root.get());

  const std::pair<const char*, bool> flags[] = {{"isExclusive", inIsExclusive},
                                                {"updateInactiveDMAccount", inUpdateInactive}};
  for (const auto& [name, value] : flags) {
    const jfieldID field = inEnv->GetFieldID(objectClass.get(), name, "Z");
    if (field == nullptr) return;
    inEnv->SetBooleanField(ioObject, field, value);
  }
}

}  // namespace

#define TYKO_SETTER(Type, Name)                                                                 \
  TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_set##Name(JNIEnv*, jobject, Type inValue) { \
    JNU_throw(TYKO_Config_set##Name(inValue));                                                  \
  }

#define TYKO_GETTER(Type, Name)                                                   \
  TYKO_NATIVE Type Java_com_ostrel_tyko_ConfigProxy_get##Name(JNIEnv*, jobject) { \
    return static_cast<Type>(TYKO_Config_get##Name());                            \
  }

#define TYKO_SETTING(Type, Name) TYKO_SETTER(Type, Name) TYKO_GETTER(Type, Name)

#define TYKO_TEXT_SETTING(JavaName, Name)                                                                   \
  TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_set##JavaName(JNIEnv* inEnv, jobject, jstring inText) { \
    setText(inEnv, inText, TYKO_Config_set##Name);                                                          \
  }                                                                                                         \
  TYKO_NATIVE jstring Java_com_ostrel_tyko_ConfigProxy_get##JavaName(JNIEnv* inEnv, jobject) {              \
    return getText(inEnv, TYKO_Config_get##Name);                                                           \
  }

#define TYKO_AUTHENTICATION(JavaName, Name, which)                                                               \
  TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_set##JavaName##Authentication(                               \
      JNIEnv* inEnv, jobject, jint inLevel, jstring inUserName, jstring inPassword) {                            \
    setHttpAuthentication(inEnv, inLevel, inUserName, inPassword, which, TYKO_Config_set##Name##Authentication); \
  }

TYKO_SETTING(jint, MaxMsgSize)
TYKO_SETTING(jint, MaxObjSize)
TYKO_SETTING(jint, MaxNetRetries)
TYKO_GETTER(jint, NotificationVerificationMode)

TYKO_SETTING(jboolean, DMAccSingle)
TYKO_SETTING(jboolean, AllowBootstrapOverwriteAccount)
TYKO_SETTING(jboolean, EncodeWBXMLMsg)
TYKO_SETTING(jboolean, IfRangeInsteadOfIfMatch)
TYKO_SETTING(jboolean, AbortIfClientCommandFailed)
TYKO_SETTING(jboolean, IsClientNoncePerMessage)
TYKO_SETTING(jboolean, IsServerNoncePerMessage)
TYKO_SETTING(jboolean, B64EncodeBinDataOverWBXML)
TYKO_SETTING(jboolean, IsOMADLAbsoluteURL)
TYKO_SETTING(jboolean, AllowChallengeWithPkg1)
TYKO_SETTING(jboolean, SessionIDAsDec)
TYKO_SETTING(jboolean, DDVersionCheck)
TYKO_SETTING(jboolean, SwapCpPeers)
TYKO_SETTING(jboolean, TndsEnabled)
TYKO_SETTING(jboolean, InstallNotifySuccessOnly)
TYKO_SETTING(jboolean, 202statusCodeNotSupportedByServer)
TYKO_SETTER(jboolean, IsDMAccNameOptional)

TYKO_TEXT_SETTING(DmUserAgentName, OMADMUserAgentName)
TYKO_TEXT_SETTING(DlUserAgentName, OMADLUserAgentName)
TYKO_TEXT_SETTING(DmProxy, DMProxy)
TYKO_TEXT_SETTING(DlProxy, DLProxy)

TYKO_AUTHENTICATION(DmHttp, DMHttp, "DM HTTP")
TYKO_AUTHENTICATION(DlHttp, DLHttp, "DL HTTP")
TYKO_AUTHENTICATION(DmProxy, DMProxy, "DM Proxy")
TYKO_AUTHENTICATION(DlProxy, DLProxy, "DL Proxy")

TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_setPkgURLisAlwaysDD(JNIEnv*, jobject) {
  JNU_throw(TYKO_Config_setPkgURLIsAlwaysDD());
}

TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_setIgnoreMissingETag(JNIEnv*, jobject) {
  JNU_throw(TYKO_Config_setIgnoreMissingETag());
}

TYKO_NATIVE jboolean Java_com_ostrel_tyko_ConfigProxy_setNotificationVerificationMode(JNIEnv*, jobject, jint inMode) {
  TYKO_LOG(CORE, VERBOSE, "Java_com_ostrel_tyko_ConfigProxy_setNotificationVerificationMode %d\n", inMode);
  const TYKO_Error result = TYKO_Config_setNotificationVerificationMode(inMode);
  TYKO_LOG(CORE, VERBOSE, "result = 0x%x\n", result);
  return result == TYKO_ERR_OK;
}

TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_setIsUsingSavoServer(JNIEnv* inEnv, jobject, jboolean inIsUsing,
                                                                       jstring inPlaceholder) {
  setText(inEnv, inPlaceholder,
          [=](const char* inName) { return TYKO_Config_setIsUsingSAVOServer(inIsUsing, inName); });
}

TYKO_NATIVE void Java_com_ostrel_tyko_ConfigProxy_setDmAccConfiguration(JNIEnv* inEnv, jobject, jint inVersion,
                                                                        jstring inRoot, jboolean inIsExclusive,
                                                                        jboolean inUpdateInactive) {
  setText(inEnv, inRoot, [=](const char* inPath) {
    return TYKO_Config_setDMAccountConfiguration(inVersion, inPath, inIsExclusive, inUpdateInactive);
  });
}

TYKO_NATIVE jint Java_com_ostrel_tyko_ConfigProxy_getDmAccConfiguration(JNIEnv* inEnv, jobject, jobject ioObject) {
  int32_t version = 0, isExclusive = 0, updateInactive = 0;
  const char* root = nullptr;
  const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
  TYKO_Config_getDMAccountConfiguration(&version, &root, &isExclusive, &updateInactive);
  if (ioObject != nullptr) fillAccountFields(inEnv, ioObject, root, isExclusive != 0, updateInactive != 0);
  inEnv->ExceptionClear();
  return version;
}
