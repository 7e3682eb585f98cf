// Raw connections, served by a Java CommConnProxy.
//
// An observer's slot may call back into this service, or free the context. So each call into Java has ended, and has
// given up its references, before the slot is called, and the context is not used after it.
#include "tyko/platform_connection.h"
#include "tyko_jni_service.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

#include <string_view>

using tyko::JavaCall;

struct TYKO_Comm_PL_ConnContext {
  TYKO_Comm_PL_ConnObserver observer;
  jobject connection = nullptr;  // a global reference to the CommRawConnection
  tyko::OwnedText origin;        // of the URL of the last open, for log lines

  // A global reference to the array of the last receive. A download asks for the same size again and again.
  jbyteArray receiveArray = nullptr;
};

namespace {

tyko::JavaService s_connections;
tyko::JavaMethod s_init{
    "init", "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;II)Lcom/ostrel/tyko/comm/CommRawConnection;"};
// A host whose class has only this one keeps the bounds of its own connection: it hears neither the idle time-out
// nor the pace.
tyko::JavaMethod s_initWithoutBounds{
    "init", "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)Lcom/ostrel/tyko/comm/CommRawConnection;"};
tyko::JavaMethod s_open{"open", "(Ljava/lang/String;Lcom/ostrel/tyko/comm/CommRawConnection;)I"};
tyko::JavaMethod s_send{"send", "([BLcom/ostrel/tyko/comm/CommRawConnection;)V"};
tyko::JavaMethod s_receive{"receive", "([BLcom/ostrel/tyko/comm/CommRawConnection;)I"};
tyko::JavaMethod s_close{"close", "(Lcom/ostrel/tyko/comm/CommRawConnection;)V"};
tyko::JavaMethod s_term{"term", "(Lcom/ostrel/tyko/comm/CommRawConnection;)V"};

// What the observer is to hear of a call.
enum class Event { kNone, kOpen, kTransport, kBroken };

struct Outcome {
  Event event;
  TYKO_Error code;
};

// Scheme, host and port, the port of the scheme when none is written: what a log line may show of a URL. Credentials
// before an "@" and the path stay out.
tyko::OwnedText originOf(const char* inUrl) {
  const std::string_view url = inUrl != nullptr ? inUrl : "";
  const size_t hostStart = url.find("://");
  if (hostStart == std::string_view::npos) return tyko::copyText(url.substr(0, url.find_first_of("/?#")));
  const std::string_view scheme = url.substr(0, hostStart + 3);
  std::string_view authority = url.substr(scheme.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const size_t colon = authority.rfind(':');
  const bool hasPort = colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
  const std::string_view port = hasPort ? "" : tyko::equalsIgnoreCase(scheme, "https://") ? ":443" : ":80";
  tyko::ByteBuffer origin;
  return origin.appendAll({scheme, authority, port}) ? origin.release() : nullptr;
}

Outcome outcomeOf(const JavaCall& inCall, Event inSuccess) {
  return {inCall.threw() ? Event::kBroken : inCall.failed() ? Event::kNone : inSuccess, inCall.error()};
}

TYKO_Error report(const TYKO_Comm_PL_ConnObserver& inObserver, int32_t inConnId, Outcome inOutcome) {
  switch (inOutcome.event) {
    case Event::kOpen:
      TYKO_LOG(CONNECTION, VERBOSE, "calling notifyCommOpen...\n");
      return inObserver.notifyCommOpen(inObserver.context, inConnId);
    case Event::kTransport:
      TYKO_LOG(CONNECTION, VERBOSE, "calling notifyTransport...\n");
      return inObserver.notifyTransport(inObserver.context, inConnId);
    case Event::kBroken:
      TYKO_LOG(CONNECTION, VERBOSE, "calling notifyCommBrokenEx...\n");
      return inObserver.notifyCommBrokenEx(inObserver.context, inConnId, inOutcome.code);
    case Event::kNone:
      break;
  }
  return inOutcome.code;
}

TYKO_Error initInJava(TYKO_Comm_PL_ConnContext& ioContext, const TYKO_Comm_PL_ConnParams& inParams) {
  JavaCall call(s_connections);
  const jstring proxy = call.string(inParams.proxy);
  const jstring credentials = call.string(inParams.proxyUsernamePassword);
  const jstring userAgent = call.string(inParams.userAgent);
  const jint level = inParams.proxyAuthLevel;
  ioContext.connection =
      call.keep(s_init.id != nullptr ? call.callObject(&s_init, proxy, level, credentials, userAgent,
                                                       inParams.connTimeoutMS, inParams.pace)
                                     : call.callObject(&s_initWithoutBounds, proxy, level, credentials, userAgent));
  return call.error();
}

Outcome openInJava(TYKO_Comm_PL_ConnContext& ioContext, const char* inUrl, int32_t* outConnId) {
  ioContext.origin = originOf(inUrl);
  JavaCall call(s_connections);
  call.setSubject(ioContext.origin.get());
  const jint id = call.callInt(&s_open, call.string(inUrl), ioContext.connection);
  *outConnId = call.threw() ? TYKO_CONN_ID_FAILED : call.failed() ? TYKO_CONN_ID_NONE : id;
  return outcomeOf(call, Event::kOpen);
}

Outcome sendInJava(const TYKO_Comm_PL_ConnContext& inContext, const void* inData, uint32_t inDataLen) {
  JavaCall call(s_connections);
  call.setSubject(inContext.origin.get());
  call.callVoid(&s_send, call.bytes(inData, inDataLen), inContext.connection);
  return outcomeOf(call, Event::kTransport);
}

Outcome receiveInJava(TYKO_Comm_PL_ConnContext& ioContext, void* outBuffer, uint32_t inBufSize, int32_t* outDataLen) {
  JavaCall call(s_connections);
  call.setSubject(ioContext.origin.get());
  const jbyteArray buffer = ioContext.receiveArray = call.keptBytes(ioContext.receiveArray, inBufSize);
  const uint32_t count = tyko::clampCount(call.callInt(&s_receive, buffer, ioContext.connection), inBufSize);
  const Outcome outcome = outcomeOf(call, count > 0 ? Event::kTransport : Event::kBroken);
  if (outcome.event == Event::kBroken) *outDataLen = -1;
  if (outcome.event == Event::kTransport) {
    *outDataLen = static_cast<int32_t>(count);
    TYKO_LOG(CONNECTION, VERBOSE, "*outDataLen = %d\n", *outDataLen);
    call.copyOut(buffer, outBuffer, count);
  }
  return outcome;
}

}  // namespace

// The init that takes the bounds where the class has it, else the one without them.
TYKO_NATIVE void Java_com_ostrel_tyko_comm_CommConnProxy_initIDs(JNIEnv* inEnv, jclass inClass) {
  if (!tyko::lookUpMethods(inEnv, inClass, {&s_init})) {
    inEnv->ExceptionClear();
    if (!tyko::lookUpMethods(inEnv, inClass, {&s_initWithoutBounds})) return;
  }
  tyko::lookUpMethods(inEnv, inClass, {&s_open, &s_send, &s_receive, &s_close, &s_term});
}

TYKO_NATIVE void Java_com_ostrel_tyko_comm_CommConnProxy_initInstance(JNIEnv* inEnv, jobject inThis) {
  s_connections.setObject(inEnv, inThis);
}

TYKO_NATIVE void Java_com_ostrel_tyko_comm_CommConnProxy_destroyInstance(JNIEnv* inEnv, jobject) {
  s_connections.setObject(inEnv, nullptr);
}

TYKO_Error TYKO_Comm_PL_Conn_init(TYKO_Comm_PL_ConnContext** outContext, const TYKO_Comm_PL_ConnObserver* inObserver,
                                  const TYKO_Comm_PL_ConnParams* inParams) {
  if (!s_connections.isRegistered()) return TYKO_ERR_OK;
  TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_init\n");
  TYKO_Error result = TYKO_ERR_NO_MEMORY;
  if (auto context = tyko::make<TYKO_Comm_PL_ConnContext>(*inObserver)) {
    *outContext = context.release();
    result = initInJava(**outContext, *inParams);
  }
  TYKO_LOG(CONNECTION, VERBOSE, "-TYKO_Comm_PL_Conn_init\n");
  return result;
}

// In the calls below the context is null when the object was registered only after the context's init.

TYKO_Error TYKO_Comm_PL_Conn_open(TYKO_Comm_PL_ConnContext* ioContext, int32_t* outConnId, const char* inUrl) {
  if (!s_connections.isRegistered()) return TYKO_ERR_OK;
  if (ioContext == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_open\n");
  const Outcome outcome = openInJava(*ioContext, inUrl, outConnId);
  const TYKO_Error result = report(ioContext->observer, *outConnId, outcome);
  TYKO_LOG(CONNECTION, VERBOSE, "-TYKO_Comm_PL_Conn_open (result=0x%x)\n", result);
  return result;
}

TYKO_Error TYKO_Comm_PL_Conn_send(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, const void* inData,
                                  uint32_t inDataLen) {
  if (!s_connections.isRegistered()) return TYKO_ERR_OK;
  if (ioContext == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_send connId %d\n", inConnId);
  const TYKO_Error result = report(ioContext->observer, inConnId, sendInJava(*ioContext, inData, inDataLen));
  TYKO_LOG(CONNECTION, VERBOSE, "-TYKO_Comm_PL_Conn_send (result=0x%x)\n", result);
  return result;
}

TYKO_Error TYKO_Comm_PL_Conn_receive(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId, void* outBuffer,
                                     uint32_t inBufSize, int32_t* outDataLen) {
  if (!s_connections.isRegistered()) return TYKO_ERR_OK;
  if (ioContext == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_receive\n");
  const Outcome outcome = receiveInJava(*ioContext, outBuffer, inBufSize, outDataLen);
  const TYKO_Error result = report(ioContext->observer, inConnId, outcome);
  TYKO_LOG(CONNECTION, VERBOSE, "-TYKO_Comm_PL_Conn_receive (result=0x%x)\n", result);
  return result;
}

void TYKO_Comm_PL_Conn_close(TYKO_Comm_PL_ConnContext* ioContext, int32_t inConnId) {
  if (!s_connections.isRegistered() || ioContext == nullptr) return;
  TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_close\n");
  JavaCall(s_connections).callVoid(&s_close, ioContext->connection);
  TYKO_LOG(CONNECTION, VERBOSE, "-TYKO_Comm_PL_Conn_close (connId = %d)\n", inConnId);
}

TYKO_Error TYKO_Comm_PL_Conn_term(TYKO_Comm_PL_ConnContext* inContext) {
  const tyko::Owned<TYKO_Comm_PL_ConnContext> context(inContext);
  if (!context) return TYKO_ERR_OK;
  if (s_connections.isRegistered()) {
    TYKO_LOG(CONNECTION, VERBOSE, "+TYKO_Comm_PL_Conn_term\n");
    JavaCall(s_connections).callVoid(&s_term, context->connection);
  }
  JNIEnv* env = JNU_GetEnv();
  tyko::deleteGlobalRef(env, context->connection);
  tyko::deleteGlobalRef(env, context->receiveArray);
  return TYKO_ERR_OK;
}
