/* User interaction: a platform service. The shared library calls its Java host; a native host that links the static
 * library defines these functions itself.
 *
 * Screens and progress are called on the host thread. A screen call does not wait for the user: the answer goes to the
 * observer. The records and their texts are valid during the call only; the texts are the server's bytes, unchecked. */
#ifndef TYKO_PLATFORM_MMI_H_
#define TYKO_PLATFORM_MMI_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* The answers, from any thread, also from inside the screen call. Only the first answer to a screen counts. Each queues
 * a trigger; after TYKO_ERR_NO_MEMORY the session still waits, and the host answers again or cancels it. */
typedef struct TYKO_MMI_Observer {
  TYKO_Error (*notifyInfoMsgClosed)(void);
  TYKO_Error (*notifyConfirmationResult)(bool inAccepted);
  TYKO_Error (*notifyInputQueryResult)(const char* inText);        /* copied; may be NULL */
  TYKO_Error (*notifyChoiceListQueryResult)(uint32_t inSelection); /* bit 0 is the first item */
  TYKO_Error (*notifyCanceled)(void);
  TYKO_Error (*notifyTimeoutEvent)(void);
  TYKO_Error (*notifyMmiUnavailable)(void);
} TYKO_MMI_Observer;

typedef struct TYKO_MMI_ScreenContext {
  const char* displayText; /* may be NULL */
  uint32_t minDisplayTime; /* in seconds; 0 when the server gave none; neither is above INT32_MAX */
  uint32_t maxDisplayTime;
} TYKO_MMI_ScreenContext;

typedef enum TYKO_MMI_InfoKind {
  TYKO_MMI_INFO_OPENING = 0,
  TYKO_MMI_INFO_SERVER_MESSAGE = 1, /* a server's display alert: the only kind that the built-in engine shows */
  TYKO_MMI_INFO_CLOSING = 2
} TYKO_MMI_InfoKind;

enum { TYKO_MMI_DEFAULT_NONE = -1, TYKO_MMI_DEFAULT_NO = 0, TYKO_MMI_DEFAULT_YES = 1 };

enum { TYKO_MMI_ECHO_UNSPECIFIED, TYKO_MMI_ECHO_TEXT, TYKO_MMI_ECHO_PASSWORD };

enum {
  TYKO_MMI_INPUT_UNSPECIFIED,
  TYKO_MMI_INPUT_ALPHANUMERIC,
  TYKO_MMI_INPUT_NUMERIC,
  TYKO_MMI_INPUT_DATE,
  TYKO_MMI_INPUT_TIME,
  TYKO_MMI_INPUT_PHONE_NUMBER,
  TYKO_MMI_INPUT_IP_ADDRESS
};

typedef struct TYKO_MMI_InputQueryInfo {
  uint32_t inputType;      /* TYKO_MMI_INPUT_* */
  uint32_t echoType;       /* TYKO_MMI_ECHO_* */
  uint32_t maxLength;      /* 0 when the server gave none; not above INT32_MAX */
  const char* defaultText; /* may be NULL */
} TYKO_MMI_InputQueryInfo;

typedef struct TYKO_MMI_ChoiceList {
  const char* const* items; /* an item may be NULL */
  uint32_t itemCount;
  uint32_t defaultSelection; /* bit 0 is the first item */
  bool isMultipleSelection;
} TYKO_MMI_ChoiceList;

/* What a screen call returns. After anything but TYKO_MMI_OK no answer is awaited. The server hears status 416 for the
 * next two, and 500 for any other. */
typedef int32_t TYKO_MMI_Result;
enum { TYKO_MMI_OK = 0, TYKO_MMI_TEXT_TOO_LONG = 1, TYKO_MMI_TOO_MANY_OPTIONS = 2, TYKO_MMI_FAILED = 3 };

/* At the engine's start: copies the observer. False refuses the start. */
bool TYKO_MMI_PL_init(const TYKO_MMI_Observer* inObserver);

/* At the engine's stop: forgets the observer. */
void TYKO_MMI_PL_term(void);

TYKO_MMI_Result TYKO_MMI_PL_infoMessage(const TYKO_MMI_ScreenContext* inScreen, TYKO_MMI_InfoKind inKind);

/* `inDefault` is one of TYKO_MMI_DEFAULT_*. */
TYKO_MMI_Result TYKO_MMI_PL_confirmationQuery(const TYKO_MMI_ScreenContext* inScreen, int32_t inDefault);

TYKO_MMI_Result TYKO_MMI_PL_inputQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_InputQueryInfo* inQuery);
TYKO_MMI_Result TYKO_MMI_PL_choiceListQuery(const TYKO_MMI_ScreenContext* inScreen, const TYKO_MMI_ChoiceList* inList);

/* A download's progress. It needs no answer. */
void TYKO_MMI_PL_updateProgress(uint32_t inCurrent, uint32_t inTotal);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_MMI_H_ */
