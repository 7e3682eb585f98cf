// The session context of a request from Java.
#pragma once

#include "tyko/session.h"
#include "tyko_jni_utils.h"

constexpr const char* kJniInitiatorId = "JNI";

// The data of a context with that id: global references, of which either may be null.
struct TYKO_JniSessionData {
  jobject initiator = nullptr;  // the SessionInitiator
  jobject handler = nullptr;    // the BootMsgHandler or NIAMsgHandler
};

// Null when memory is short. The references go with the context, whoever destroys it.
TYKO_SessionContext* createSessionContext(jobject inInitiator, jobject inHandler);

// Clears the pointer; ignores null.
void destroySessionContext(TYKO_SessionContext** ioContext);

// Both references are null without a context, or without data.
TYKO_JniSessionData sessionDataOf(const TYKO_SessionContext* inContext);
