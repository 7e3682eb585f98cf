/* Asking for DM sessions, steering them and hearing how they went.
 *
 * A request only queues a trigger, from any thread, also from inside a callback; the work is done in TYKO_run. Texts
 * and messages are copied. The session context belongs to the engine after TYKO_ERR_OK and stays with the caller
 * otherwise. Everything that queues a trigger may give TYKO_ERR_NO_MEMORY, TYKO_ERR_SHUTDOWN after a stop, or
 * TYKO_ERR_INVALID_CALL without an engine or after a failed start. */
#ifndef TYKO_SESSION_H_
#define TYKO_SESSION_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* The requester's tag on a request. It is passed to the callbacks of that session. */
typedef struct TYKO_SessionContext {
  char* initiatorId; /* may be NULL */
  void* data;        /* the requester's own */

  /* NULL at first. A requester whose data must not leak sets it: a request that is dropped (folded into another, or
   * still queued at the stop) is never reported to an observer. */
  void (*releaseData)(void* inData);
} TYKO_SessionContext;

/* Copies the id, which may be NULL. NULL when memory is short. */
TYKO_API TYKO_SessionContext* TYKO_createSessionContext(const char* inInitiatorId, void* inData);

/* Frees the context and clears the pointer; ignores NULL. Data that is still attached goes to `releaseData`, or is
 * warned about. The engine calls this when it is done with a context. */
TYKO_API void TYKO_destroySessionContext(TYKO_SessionContext** ioContext);

typedef enum TYKO_SessionType {
  TYKO_SESSION_TYPE_BOOTSTRAP = 0,
  TYKO_SESSION_TYPE_DM = 1,
  TYKO_SESSION_TYPE_DOWNLOAD = 2
} TYKO_SessionType;

typedef enum TYKO_SessionState {
  TYKO_SESSION_STATE_STARTED = 0,
  TYKO_SESSION_STATE_COMPLETED = 1,
  TYKO_SESSION_STATE_ABORTED = 2
} TYKO_SessionState;

/* Called at every start and end of a session. `*ioContext` may be NULL; an observer may destroy it at an end. A
 * request that cannot start (a DM session or download on a device without an account, a download whose URL node cannot
 * be read, a bootstrap that may not replace the single account) ends without a start, aborted with its reason's code,
 * and an error record says why. */
typedef void (*TYKO_SessionStateObserver)(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError,
                                          uint32_t inReserved, TYKO_SessionContext** ioContext);

/* Observers are called in the order of their registration. One that is registered twice is called once, and stays
 * until it is unregistered twice. TYKO_ERR_INVALID_CALL without an engine. */
TYKO_API TYKO_Error TYKO_registerSessionStateObserver(TYKO_SessionStateObserver inObserver);
TYKO_API TYKO_Error TYKO_unregisterSessionStateObserver(TYKO_SessionStateObserver inObserver);

/* A client-initiated session with the account at that tree path, or with the first account for NULL. With an alert
 * type, its first message carries a generic alert. The message is not used.
 *
 * In every DM session the leaf "./Ext/MinServerAuth" names the weakest way in which the server may prove itself, such
 * as "syncml:auth-md5"; a text that names no type asks for HMAC. Without the leaf DM 1.2 demands at least Basic, but
 * DM 1.1.2 obeys a server that sends no credentials at all. */
TYKO_API TYKO_Error TYKO_triggerDMSession(const char* inAccount, const char* inAlertType, const uint8_t* inMessage,
                                          uint32_t inMessageLength, TYKO_SessionContext* inContext);

/* A client-initiated session that reports an operation's result in a generic alert. */
TYKO_API TYKO_Error TYKO_triggerReportSession(const char* inSourceUri, int32_t inResultCode, const char* inAccount,
                                              const char* inAlertType, const char* inCorrelator,
                                              TYKO_SessionContext* inContext);

/* Generic alerts of the host's own. Every record and every text is a TYKO_PL_malloc block, which the engine frees;
 * any text may be NULL. */
typedef struct TYKO_GenericAlertItem {
  char* source;
  char* data;
  char* type;
  char* format;
  char* mark;
  char* target;
  struct TYKO_GenericAlertItem* next;
} TYKO_GenericAlertItem;

typedef struct TYKO_GenericAlert {
  TYKO_GenericAlertItem* items;
  char* correlator;
  struct TYKO_GenericAlert* next;
} TYKO_GenericAlert;

typedef TYKO_GenericAlert* (*TYKO_GenericAlertsFunc)(TYKO_SessionContext* inContext);

/* A client-initiated session that calls the function once, while it builds its first message, and sends its alerts. */
TYKO_API TYKO_Error TYKO_triggerMultipleGenericAlertsSession(const char* inAccount, TYKO_GenericAlertsFunc inAlerts,
                                                             TYKO_SessionContext* inContext);

/* How a notification wants its session shown. */
typedef enum TRG_UiMode {
  TRG_UI_MODE_UNSPECIFIED = 0,
  TRG_UI_MODE_BACKGROUND = 1,
  TRG_UI_MODE_INFORMATIVE = 2,
  TRG_UI_MODE_USER_INTERACTION = 3
} TRG_UiMode;

/* Called once the notification is verified. The vendor data is valid during the call only. After TYKO_ERR_OK the
 * session waits for TYKO_notifyNIASessionProceed or TYKO_cancelSession. */
typedef TYKO_Error (*TYKO_NIAHandler)(TRG_UiMode inUiMode, uint16_t inVersion, const uint8_t* inVendorData,
                                      uint16_t inVendorDataLength, TYKO_SessionContext* inContext);

/* A server-initiated session, from the server's notification message. Notifications that wait next to each other and
 * carry the same session id become one session, with the first one's handler and context and the last one's message.
 * Only the id is compared, before anything is verified: not even the server has to be the same. */
TYKO_API TYKO_Error TYKO_triggerNIADMSession(const uint8_t* inMessage, uint32_t inMessageLength,
                                             TYKO_NIAHandler inHandler, TYKO_SessionContext* inContext);
TYKO_API TYKO_Error TYKO_notifyNIASessionProceed(void);

/* The number of notifications that still wait. */
TYKO_API uint32_t TYKO_NIADMSessionCount(void);

/* Aborts every running session: a DM session or a download with TYKO_ERR_CANCELLED, a bootstrap with
 * TYKO_ERR_SESSION_STOPPED. Requests that still wait stay queued. A connection call that waits meanwhile ends when the
 * connection service lets it; then the session ends with the cancel, and of what the call brought no command runs and
 * no byte is stored. */
TYKO_API TYKO_Error TYKO_cancelSession(void);

/* Which requests may start. The others wait. */
typedef uint32_t TYKO_SessionEnableMode;
enum { TYKO_SESSION_ENABLE_ALL = 0, TYKO_SESSION_ENABLE_NO_SERVER_INITIATED = 1, TYKO_SESSION_ENABLE_NONE = 2 };

/* A lower value than before wakes the host. TYKO_ERR_OK, also without an engine; TYKO_ERR_INVALID_INPUT for a value
 * that is none of the three above, and the mode in force stays. */
TYKO_API TYKO_Error TYKO_setSessionEnableMode(TYKO_SessionEnableMode inMode);

/* TYKO_SESSION_ENABLE_NONE without an engine. */
TYKO_API TYKO_SessionEnableMode TYKO_getSessionEnableMode(void);

/* No session runs, no trigger waits and the mode holds nothing back; or there is no engine. */
TYKO_API bool TYKO_isIdle(void);

/* The account path of the current or latest session, or NULL. The engine replaces the text while it works: use it
 * inside a callback, or hold TYKO_lockMutex. */
TYKO_API const char* TYKO_getCurrentAccount(void);

/* Bits by key that the host keeps for itself. They add up, and all are dropped when any session ends. */
TYKO_API TYKO_Error TYKO_addSessionAction(uint32_t inKey, uint32_t inActions);
TYKO_API uint32_t TYKO_querySessionActions(uint32_t inKey);

TYKO_END_DECLS

#endif /* TYKO_SESSION_H_ */
