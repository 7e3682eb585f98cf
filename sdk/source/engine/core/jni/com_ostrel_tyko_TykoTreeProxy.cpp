// The natives of TykoTreeProxy over tyko/tree.h, and the node handlers that call back into that object.
#include "tyko/tree.h"
#include "tyko_jni_arguments.h"
#include "tyko_jni_service.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using tyko::JavaCall;
using tyko::NativeArguments;

namespace {

tyko::JavaService s_obj;
tyko::JavaMethod s_onReadNode{"onReadNode", "(I[BI[I)I"};
tyko::JavaMethod s_onWriteNode{"onWriteNode", "(I[BII)I"};
tyko::JavaMethod s_onExecuteNode{"onExecuteNode", "(I[BLjava/lang/String;)I"};
tyko::JavaMethod s_onNodeDeleted{"onNodeDeleted", "(ILjava/lang/String;)I"};
tyko::JavaMethod s_onNodeAdded{"onNodeAdded", "(I[BIILjava/lang/String;Ljava/lang/String;)I"};

// The tree carries Java's number for a handler as the handler's context. 0 is no handler.
void* contextOf(jint inNumber) { return reinterpret_cast<void*>(static_cast<intptr_t>(inNumber)); }
jint numberOf(void* inContext) { return static_cast<jint>(reinterpret_cast<intptr_t>(inContext)); }

TYKO_Error readInJava(void* inContext, uint32_t inOffset, void* outBuffer, uint32_t inBufSize, uint32_t* outDataLen) {
  JavaCall call(s_obj);
  const jintArray lengthHolder = call.zeroedInts(1);
  const jbyteArray buffer = outBuffer != nullptr ? call.zeroedBytes(inBufSize) : nullptr;
  const TYKO_Error result = call.callForCode(&s_onReadNode, numberOf(inContext), buffer, inOffset, lengthHolder);
  TYKO_TRY(call.error());
  jint length = 0;
  call.env()->GetIntArrayRegion(lengthHolder, 0, 1, &length);
  if (length < 0) return TYKO_ERR_UNSPECIFIED;
  *outDataLen = static_cast<uint32_t>(length);
  if (buffer != nullptr) call.copyOut(buffer, outBuffer, tyko::clampCount(length, inBufSize));
  return result;
}

TYKO_Error onReadExternal(void* inContext, uint32_t inOffset, void* outBuffer, uint32_t inBufSize,
                          uint32_t* outDataLen) {
  if (!s_obj.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+onReadExternal (inOffset=%u, inBuffer=%p, inBufSize=%u)\n", inOffset, outBuffer, inBufSize);
  *outDataLen = 0;
  const TYKO_Error result = readInJava(inContext, inOffset, outBuffer, inBufSize, outDataLen);
  TYKO_LOG(CORE, VERBOSE, "-onReadExternal (result=0x%x, outDataLen=%u)\n", result, *outDataLen);
  return result;
}

TYKO_Error onWriteExternal(void* inContext, uint32_t inOffset, const void* inData, uint32_t inDataLen,
                           uint32_t inTotalSize) {
  if (!s_obj.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+onWriteExternal (inOffset=%u, inDataLen=%u, inTotalSize=%u)\n", inOffset, inDataLen,
           inTotalSize);
  JavaCall call(s_obj);
  const TYKO_Error result =
      call.callForCode(&s_onWriteNode, numberOf(inContext), call.bytes(inData, inDataLen), inOffset, inTotalSize);
  TYKO_LOG(CORE, VERBOSE, "-onWriteExternal (result=0x%x)\n", result);
  return result;
}

TYKO_Error onExecuteNode(void* inContext, const void* inData, uint32_t inSize, const char* inCorrelator) {
  if (!s_obj.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+onExecuteNode (inContext=%p, inData=%p, inSize=%u, inCorrelator=%s)\n", inContext, inData,
           inSize, tyko::orNullWord(inCorrelator));
  JavaCall call(s_obj);
  const TYKO_Error result =
      call.callForCode(&s_onExecuteNode, numberOf(inContext), call.bytes(inData, inSize), call.string(inCorrelator));
  TYKO_LOG(CORE, VERBOSE, "-onExecuteNode (result=0x%x)\n", result);
  return result;
}

TYKO_Error onDeleteNode(void* inContext, const char* inPath) {
  if (!s_obj.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+onDeleteNode\n");
  JavaCall call(s_obj);
  const TYKO_Error result = call.callForCode(&s_onNodeDeleted, numberOf(inContext), call.string(inPath));
  TYKO_LOG(CORE, VERBOSE, "-onDeleteNode (result=0x%x)\n", result);
  return result;
}

// Java has no say in the new node's access types.
TYKO_Error onAddNode(void* inContext, const void* inData, uint32_t inOffset, uint32_t inDataLen, uint32_t inTotalSize,
                     const char* inFormat, const char* inPath, uint8_t*, uint32_t) {
  if (!s_obj.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CORE, VERBOSE, "+onAddNode inContext=%p, inPath=%s, inDataLen=%u\n", inContext, inPath, inDataLen);
  JavaCall call(s_obj);
  const jbyteArray data = call.bytes(inData, inDataLen);
  TYKO_LOG(CORE, VERBOSE, "\t trying to copy %u from %p to %p\n", inDataLen, inData, static_cast<void*>(data));
  TYKO_LOG(CORE, VERBOSE, "\t calling Int method...\n");
  const TYKO_Error result = call.callForCode(&s_onNodeAdded, numberOf(inContext), data, inOffset, inTotalSize,
                                             call.string(inFormat), call.string(inPath));
  TYKO_LOG(CORE, VERBOSE, "-onAddNode (result=0x%x)\n", result);
  return result;
}

// Takes the path as the native's last argument, and makes the tree call unless one of them is unusable.
template <typename TreeCall>
TYKO_Error atPath(NativeArguments& ioArguments, jstring inPath, TreeCall inCall) {
  const char* path = ioArguments.text(inPath);
  return ioArguments.failed() ? ioArguments.error() : inCall(path);
}

// For a native whose only string or array is the path.
template <typename TreeCall>
TYKO_Error atPath(JNIEnv* inEnv, jstring inPath, TreeCall inCall) {
  NativeArguments arguments(inEnv);
  return atPath(arguments, inPath, inCall);
}

template <typename T>
T getValue(JNIEnv* inEnv, jstring inPath, TYKO_Error (*inGetter)(const char*, T*)) {
  T value{};
  JNU_throw(atPath(inEnv, inPath, [&](const char* inNode) { return inGetter(inNode, &value); }));
  return value;
}

template <typename T>
void replaceValue(JNIEnv* inEnv, jstring inPath, TYKO_Error (*inReplacer)(const char*, T), T inValue) {
  JNU_throw(atPath(inEnv, inPath, [&](const char* inNode) { return inReplacer(inNode, inValue); }));
}

TYKO_Error toJava(JNIEnv* inEnv, const char* inText, jstring* outString) {
  *outString = tyko::newJavaString(inEnv, inText);
  return tyko::orNoMemory(*outString != nullptr || inText == nullptr);
}

// Reads a text with `inGetter(buffer, &length)`: into a buffer that most texts fit, then into one of the reported size.
template <typename Getter>
TYKO_Error readText(JNIEnv* inEnv, jstring* outString, Getter inGetter) {
  uint32_t length = 256;
  tyko::ByteBuffer text;
  if (!text.resize(length)) return TYKO_ERR_NO_MEMORY;
  TYKO_Error result = inGetter(text.chars(), &length);
  if (result == TYKO_ERR_BUFFER_OVERFLOW) {
    if (!text.resize(++length)) return TYKO_ERR_NO_MEMORY;
    result = inGetter(text.chars(), &length);
  }
  TYKO_TRY(result);
  text.truncate(length);
  return toJava(inEnv, text.c_str(), outString);
}

// `inTraceStart` and `inKind` make the trace line.
template <typename Register, typename... Handlers>
TYKO_Error registerHandlers(JNIEnv* inEnv, jstring inPath, jint inNumber, const char* inTraceStart, const char* inKind,
                            Register inRegister, Handlers... inHandlers) {
  return atPath(inEnv, inPath, [&](const char* inNode) {
    TYKO_LOG(CORE, VERBOSE, "%s %s %s on %s\n", inTraceStart, inNumber != 0 ? "register" : "unregister", inKind,
             inNode);
    return inRegister(inNode, (inNumber != 0 ? inHandlers : nullptr)..., contextOf(inNumber));
  });
}

}  // namespace

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  tyko::lookUpMethods(inEnv, inClass,
                      {&s_onReadNode, &s_onWriteNode, &s_onExecuteNode, &s_onNodeDeleted, &s_onNodeAdded});
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_initInstance(JNIEnv* inEnv, jobject inThis) {
  s_obj.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_terminate(JNIEnv* inEnv, jobject) {
  s_obj.setObject(inEnv, nullptr);
}

TYKO_NATIVE jstring Java_com_ostrel_tyko_TykoTreeProxy_getStringValue(JNIEnv* inEnv, jobject, jstring inPath) {
  jstring value = nullptr;
  JNU_throw(atPath(inEnv, inPath, [&](const char* inNode) {
    TYKO_Error result = TYKO_ERR_OK;
    const tyko::OwnedText text(TYKO_Tree_getStringValueDup(inNode, &result));
    return result != TYKO_ERR_OK ? result : toJava(inEnv, text.get(), &value);
  }));
  return value;
}

// The value may be a credential, and is not logged.
TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceStringValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                       jstring inValue) {
  TYKO_LOG(CORE, VERBOSE, "replaceStringValue\n");
  NativeArguments arguments(inEnv);
  const char* value = arguments.text(inValue);
  JNU_throw(atPath(arguments, inPath, [&](const char* inNode) { return TYKO_Tree_replaceStringValue(inNode, value); }));
}

// A buffer that is too small is no failure: the whole length tells Java what to offer next.
TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_getBinValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                jbyteArray outBuffer, jint inBufferSize) {
  const jint offered = outBuffer != nullptr ? inBufferSize : std::min<jint>(inBufferSize, 0);
  NativeArguments arguments(inEnv);
  uint8_t* buffer = arguments.bytes(outBuffer, offered);
  auto length = static_cast<uint32_t>(offered);
  const TYKO_Error result =
      atPath(arguments, inPath, [&](const char* inNode) { return TYKO_Tree_getBinValue(inNode, buffer, &length); });
  if (result != TYKO_ERR_BUFFER_OVERFLOW) JNU_throw(result);
  return static_cast<jint>(length);
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceBinValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                    jbyteArray inData, jint inLength) {
  NativeArguments arguments(inEnv);
  const uint8_t* data = arguments.bytes(inData, inLength);
  JNU_throw(
      atPath(arguments, inPath, [&](const char* inNode) { return TYKO_Tree_replaceBinValue(inNode, data, inLength); }));
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_getIntValue(JNIEnv* inEnv, jobject, jstring inPath) {
  return getValue(inEnv, inPath, TYKO_Tree_getIntValue);
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceIntValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                    jint inValue) {
  replaceValue<int32_t>(inEnv, inPath, TYKO_Tree_replaceIntValue, inValue);
}

TYKO_NATIVE jlong Java_com_ostrel_tyko_TykoTreeProxy_getUintValue(JNIEnv* inEnv, jobject, jstring inPath) {
  return getValue(inEnv, inPath, TYKO_Tree_getUintValue);
}

// A number that does not fit changes nothing, and is not reported.
TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceUintValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                     jlong inValue) {
  if (inValue < 0 || inValue > UINT32_MAX) return;
  replaceValue(inEnv, inPath, TYKO_Tree_replaceUintValue, static_cast<uint32_t>(inValue));
}

TYKO_NATIVE jboolean Java_com_ostrel_tyko_TykoTreeProxy_getBoolValue(JNIEnv* inEnv, jobject, jstring inPath) {
  return getValue(inEnv, inPath, TYKO_Tree_getBoolValue);
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceBoolValue(JNIEnv* inEnv, jobject, jstring inPath,
                                                                     jboolean inValue) {
  replaceValue(inEnv, inPath, TYKO_Tree_replaceBoolValue, inValue != JNI_FALSE);
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_addLeafNode(JNIEnv* inEnv, jobject, jstring inPath,
                                                                jstring inFormat, jstring inType, jbyteArray inData,
                                                                jint inLength) {
  NativeArguments arguments(inEnv);
  const char* format = arguments.optionalText(inFormat);
  const char* type = arguments.optionalText(inType);
  const uint8_t* data = arguments.bytes(inData, inLength);
  return atPath(arguments, inPath,
                [&](const char* inNode) { return TYKO_Tree_addLeafNode(inNode, format, type, data, inLength); });
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_addChildLeafNode(JNIEnv* inEnv, jobject, jstring inParentPath,
                                                                     jstring inName, jstring inFormat, jstring inType,
                                                                     jbyteArray inData, jint inLength) {
  TYKO_LOG(CORE, VERBOSE, "+addChildLeafNode\n");
  NativeArguments arguments(inEnv);
  const char* name = arguments.text(inName);
  const char* format = arguments.optionalText(inFormat);
  const char* type = arguments.optionalText(inType);
  const uint8_t* data = arguments.bytes(inData, inLength);
  const TYKO_Error result = atPath(arguments, inParentPath, [&](const char* inParent) {
    return TYKO_Tree_addChildLeafNode(inParent, name, format, type, data, inLength);
  });
  TYKO_LOG(CORE, VERBOSE, "-addChildLeafNode\n");
  return result;
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_addInteriorNode(JNIEnv* inEnv, jobject, jstring inPath,
                                                                    jstring inType) {
  NativeArguments arguments(inEnv);
  const char* type = arguments.optionalText(inType);
  return atPath(arguments, inPath, [&](const char* inNode) { return TYKO_Tree_addInteriorNode(inNode, type); });
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_addInteriorChildNode(JNIEnv* inEnv, jobject, jstring inParentPath,
                                                                         jstring inName, jstring inType) {
  NativeArguments arguments(inEnv);
  const char* name = arguments.text(inName);
  const char* type = arguments.optionalText(inType);
  return atPath(arguments, inParentPath,
                [&](const char* inParent) { return TYKO_Tree_addInteriorChildNode(inParent, name, type); });
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_deleteNode(JNIEnv* inEnv, jobject, jstring inPath) {
  return atPath(inEnv, inPath, TYKO_Tree_deleteNode);
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy__1registerNodeIoHandler(JNIEnv* inEnv, jobject, jstring inPath,
                                                                            jint inContext) {
  return registerHandlers(inEnv, inPath, inContext, "JNI", "NodeIoHandler", TYKO_Tree_registerExternalStorage,
                          onReadExternal, onWriteExternal);
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy__1registerExecute(JNIEnv* inEnv, jobject, jstring inPath,
                                                                      jint inContext) {
  return registerHandlers(inEnv, inPath, inContext, "JNI", "Execute", TYKO_Tree_registerExecute, onExecuteNode);
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy__1registerDelete(JNIEnv* inEnv, jobject, jstring inPath,
                                                                     jint inContext) {
  return registerHandlers(inEnv, inPath, inContext, "JNI", "Delete", TYKO_Tree_registerDelete, onDeleteNode);
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy__1registerAdd(JNIEnv* inEnv, jobject, jstring inPath,
                                                                  jint inContext) {
  return registerHandlers(inEnv, inPath, inContext, "\t", "Add", TYKO_Tree_registerAdd, onAddNode);
}

TYKO_NATIVE jstring Java_com_ostrel_tyko_TykoTreeProxy_getACL(JNIEnv* inEnv, jobject, jstring inPath) {
  jstring acl = nullptr;
  JNU_throw(atPath(inEnv, inPath, [&](const char* inNode) {
    return readText(inEnv, &acl,
                    [&](char* outText, uint32_t* ioLength) { return TYKO_Tree_getACL(inNode, outText, ioLength); });
  }));
  return acl;
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceACL(JNIEnv* inEnv, jobject, jstring inPath, jstring inAcl) {
  NativeArguments arguments(inEnv);
  const char* acl = arguments.optionalText(inAcl);
  JNU_throw(atPath(arguments, inPath, [&](const char* inNode) {
    return acl != nullptr ? TYKO_Tree_replaceACL(inNode, acl) : TYKO_ERR_OK;
  }));
}

TYKO_NATIVE jstring Java_com_ostrel_tyko_TykoTreeProxy_getProperty(JNIEnv* inEnv, jobject, jstring inPath,
                                                                   jstring inName) {
  NativeArguments arguments(inEnv);
  const char* name = arguments.text(inName);
  jstring value = nullptr;
  JNU_throw(atPath(arguments, inPath, [&](const char* inNode) {
    return readText(inEnv, &value, [&](char* outText, uint32_t* ioLength) {
      return TYKO_Tree_getProperty(inNode, name, outText, ioLength);
    });
  }));
  return value;
}

TYKO_NATIVE void Java_com_ostrel_tyko_TykoTreeProxy_replaceProperty(JNIEnv* inEnv, jobject, jstring inPath,
                                                                    jstring inName, jstring inValue) {
  NativeArguments arguments(inEnv);
  const char* name = arguments.text(inName);
  const char* value = arguments.optionalText(inValue);
  JNU_throw(atPath(arguments, inPath, [&](const char* inNode) {
    return TYKO_Tree_replaceProperty(inNode, name, value, TYKO_PL_strlen(tyko::orEmpty(value)));
  }));
}

TYKO_NATIVE jint Java_com_ostrel_tyko_TykoTreeProxy_writeToPersistentStorage(JNIEnv*, jobject) {
  return TYKO_Tree_writeToPersistentStorage();
}
