/* Triggers: the records in which every request and event waits for the main loop. */
#ifndef TYKO_TRIGGER_H_
#define TYKO_TRIGGER_H_

#include "tyko/bootstrap.h"

TYKO_BEGIN_DECLS

typedef uint32_t HUX_TRG_Type;
enum {
  HUX_TRG_BOOTSTRAP = 1,
  HUX_TRG_INIT_DM_SERVER = 2,
  HUX_TRG_INIT_DM_CLIENT = 3,
  HUX_TRG_INIT_DL = 5,
  HUX_TRG_COMM_OPENED = 101,
  HUX_TRG_COMM_RECVD = 102, /* a send or a receive is done */
  HUX_TRG_COMM_BROKEN = 103,
  HUX_TRG_CMD_SUSPEND = 201,
  HUX_TRG_CMD_RESUME = 202,
  HUX_TRG_CMD_CANCEL = 203,
  HUX_TRG_MMI_NOTI_DATA_HANDLED = 301,
  HUX_TRG_MMI_USER_SELECT = 302,
  HUX_TRG_MMI_PIN_ACCEPTED = 303,
  HUX_TRG_MMI_DL_CONFIRM = 304,
  HUX_TRG_MULTIPLE_GENERIC_ALERTS = 5001, /* reaches the engine as HUX_TRG_INIT_DM_CLIENT */
  HUX_TRG_RESERVED = 5002                 /* runs before all others; the built-in engine has no use for it */
};

/* The alerts of a HUX_TRG_MULTIPLE_GENERIC_ALERTS request, for the caller to free. NULL from the second call on. */
typedef TYKO_GenericAlert* (*TRG_GenAlertsCreator)(void);

/* A HUX_TRG_CMD_CANCEL whose errCode is TYKO_ERR_SESSION_STOPPED comes from the engine's stop, not from the host's
 * cancel: the DM session that it ends has no failure of its own and ends with that code. */
/* What a type does not use is 0. The engine gets the scheduler's copy, which is freed when the trigger has run. */
typedef struct TRG_Data {
  HUX_TRG_Type type;
  const uint8_t* msg; /* a notification, a bootstrap message or a PIN; not terminated */
  uint32_t msgLen;
  HUX_BootProfile profile;
  TRG_SecMethod security;
  const char* mac;
  const char* account; /* NULL selects the default account */
  const char* uri;     /* the node that holds a download's URL, or the source of a report */
  int32_t connId;
  int32_t errCode; /* why a connection broke, the result that a report carries, or a cancel's cause (below) */
  const char* alertType;
  const char* correlator;
  TRG_GenAlertsCreator genAlertsCreator;
} TRG_Data;

/* The engine's connection observer, in the order of TYKO_Comm_PL_ConnObserver's slots. Each queues a trigger, as the
 * requests of tyko/session.h do. The context is not read. */
TYKO_API TYKO_Error TYKO_notifyCommOpened(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_notifyCommTransport(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_notifyCommBroken(void* inContext, int32_t inConnId, bool inIsFatal);
TYKO_API TYKO_Error TYKO_notifyCommBrokenEx(void* inContext, int32_t inConnId, TYKO_Error inError);

/* Tells the session that its screen is answered. The callbacks of TYKO_MMI_Observer end with this. */
TYKO_API TYKO_Error TYKO_notifyMMIEvent(void);

TYKO_END_DECLS

#endif /* TYKO_TRIGGER_H_ */
