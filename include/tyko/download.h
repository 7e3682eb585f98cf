/* Downloading a package with OMA Download OTA. The rules for requests are in tyko/session.h. */
#ifndef TYKO_DOWNLOAD_H_
#define TYKO_DOWNLOAD_H_

#include "tyko/session.h"

TYKO_BEGIN_DECLS

/* The elements of a download descriptor. */
typedef enum TYKO_DDField {
  TYKO_DD_SIZE,
  TYKO_DD_OBJECT_URI,
  TYKO_DD_TYPE,
  TYKO_DD_NAME,
  TYKO_DD_VERSION,
  TYKO_DD_VENDOR,
  TYKO_DD_DESCRIPTION,
  TYKO_DD_INSTALL_NOTIFY_URI,
  TYKO_DD_NEXT_URL,
  TYKO_DD_INFO_URL,
  TYKO_DD_ICON_URI,
  TYKO_DD_INSTALL_PARAM,
  TYKO_DD_FIELD_COUNT
} TYKO_DDField;

/* The descriptor of the running download, valid during a callback. Its texts are the values as XML reads them:
 * references decoded, each line end a LF, an empty element the empty text; what they say is not checked. */
typedef struct TYKO_DD {
  uint32_t size;
  const char* strField[TYKO_DD_FIELD_COUNT]; /* NULL for an absent element and for the size; types joined by ";" */
} TYKO_DD;

/* True fetches the object now. After false the download waits for TYKO_notifyDLSessionProceed or a cancel. */
typedef bool (*TYKO_DLPromptFunc)(const TYKO_DD* inDescriptor, TYKO_SessionContext* inContext);

/* Stores bytes of the object. The offset is the number of bytes that are stored already. A failure ends the download.
 */
typedef TYKO_Error (*TYKO_DLWriterFunc)(const TYKO_DD* inDescriptor, uint32_t inOffset, const uint8_t* inData,
                                        uint32_t inLength, TYKO_SessionContext* inContext);

/* Downloads from the URL that is the value of the tree node. Without a writer the bytes go to the package store.
 * Without a prompt the object is fetched at once. There is only one prompt: that of the latest request, which from
 * this call on also serves a download that runs or waits. TYKO_ERR_INVALID_INPUT without a node. */
TYKO_API TYKO_Error TYKO_triggerDLSession(const char* inUrlNode, TYKO_DLPromptFunc inPrompt, TYKO_DLWriterFunc inWriter,
                                          TYKO_SessionContext* inContext);
TYKO_API TYKO_Error TYKO_notifyDLSessionProceed(void);

/* The download add-on. Creating it switches the alternative download mode on (TYKO_Config_setAlternativeDL), also while
 * the engine runs; TYKO_ERR_INVALID_STATE without an engine. Destroying it does nothing: the mode stays on. */
TYKO_API TYKO_Error TYKO_RUK_create(void);
TYKO_API void TYKO_RUK_destroy(void);

TYKO_END_DECLS

#endif /* TYKO_DOWNLOAD_H_ */
