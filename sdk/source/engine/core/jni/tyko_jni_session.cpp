#include "tyko_jni_session.h"

#include "tyko_utl_owned.h"

namespace {

void releaseSessionData(void* inData) {
  const tyko::Owned<TYKO_JniSessionData> data(static_cast<TYKO_JniSessionData*>(inData));
  JNIEnv* env = JNU_GetEnv();
  tyko::deleteGlobalRef(env, data->initiator);
  tyko::deleteGlobalRef(env, data->handler);
}

bool keep(jobject inObject, jobject* outReference) {
  if (inObject == nullptr) return true;
  *outReference = JNU_GetEnv()->NewGlobalRef(inObject);
  return *outReference != nullptr;
}

}  // namespace

TYKO_SessionContext* createSessionContext(jobject inInitiator, jobject inHandler) {
  tyko::OwnedBy<TYKO_JniSessionData, releaseSessionData> data(tyko::make<TYKO_JniSessionData>().release());
  if (!data || !keep(inInitiator, &data->initiator) || !keep(inHandler, &data->handler)) return nullptr;
  TYKO_SessionContext* context = TYKO_createSessionContext(kJniInitiatorId, nullptr);
  if (context == nullptr) return nullptr;
  context->data = data.release();
  context->releaseData = releaseSessionData;
  return context;
}

void destroySessionContext(TYKO_SessionContext** ioContext) { TYKO_destroySessionContext(ioContext); }

TYKO_JniSessionData sessionDataOf(const TYKO_SessionContext* inContext) {
  if (inContext == nullptr || inContext->data == nullptr) return {};
  return *static_cast<const TYKO_JniSessionData*>(inContext->data);
}
