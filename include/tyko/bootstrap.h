/* Provisioning an account from a bootstrap message. The rules for requests are in tyko/session.h. An account node that
 * a bootstrap makes, and its mirror in the other layout, name their own server alone in their ACL, unless the message
 * gives them one (see the integration guide). */
#ifndef TYKO_BOOTSTRAP_H_
#define TYKO_BOOTSTRAP_H_

#include "tyko/session.h"

TYKO_BEGIN_DECLS

typedef int32_t HUX_BootProfile;
enum {
  HUX_BOOT_PROFILE_PLAIN = 0, /* a SyncML DM message */
  HUX_BOOT_PROFILE_WAP = 1    /* an OMA Client Provisioning document */
};

/* The SEC parameter that came with the message: what the key of its MAC is made of. */
typedef int32_t TRG_SecMethod;
enum {
  TRG_SEC_NONE = -1,       /* not authenticated: whoever sent the message chooses who manages the device */
  TRG_SEC_NETWPIN = 0,     /* the network's shared secret */
  TRG_SEC_USERPIN = 1,     /* the user's PIN */
  TRG_SEC_USERNETWPIN = 2, /* the secret, then the PIN */
  TRG_SEC_USERPINMAC = 3   /* the first half of the PIN; its second half is the check value */
};

/* Any of them may be NULL; a bootstrap that needs it then gets TYKO_ERR_OPERATION_FAILED. */
typedef struct TYKO_BootCallbacks {
  /* Starts asking the user. The answer comes through TYKO_notifyUserPinSet. */
  TYKO_Error (*getPin)(uint32_t* outUnused, void* inCallbackContext);

  /* Stores the network's shared secret and its length. */
  TYKO_Error (*getNss)(uint8_t* outBuffer, uint32_t inBufferSize, uint32_t* outLength, void* inCallbackContext);

  /* Gives the type of a provisioned address, or NULL. The text stays the host's, valid until its next callback. */
  TYKO_Error (*getAddrType)(const char* inAddress, const char** outType, void* inCallbackContext);
} TYKO_BootCallbacks;

/* The account is not used. The MAC is 40 hexadecimal digits, or NULL. The callbacks are copied. TYKO_ERR_INVALID_CALL
 * without callbacks or a message. */
TYKO_API TYKO_Error TYKO_triggerBootstrapSession(const char* inAccount, HUX_BootProfile inProfile,
                                                 TRG_SecMethod inSecurity, const char* inMac, const uint8_t* inMessage,
                                                 uint32_t inMessageLength, const TYKO_BootCallbacks* inCallbacks,
                                                 void* inCallbackContext, TYKO_SessionContext* inContext);

/* The user's answer to getPin. A refusal, or a NULL PIN, acts like TYKO_cancelSession. */
TYKO_API TYKO_Error TYKO_notifyUserPinSet(const char* inPin, bool inAccepted);

/* Hears every parameter of a provisioning document, and (NULL, NULL, false) at its end. The result is not used. */
typedef TYKO_Error (*TYKO_CPObserver)(const char* inPath, const char* inValue, bool inIsW7);

/* Replaces the observer; NULL removes it. Does nothing without an engine. */
TYKO_API void TYKO_registerCPObserver(TYKO_CPObserver inObserver);

typedef int32_t TYKO_MsgEncoding;
enum { TYKO_MSG_ENCODING_HEX = 0, TYKO_MSG_ENCODING_BASE64 = 1 };

/* Turns a message that the host holds as text into bytes, in a block for TYKO_PL_free. After a failure the block is
 * NULL: TYKO_ERR_INVALID_INPUT for a bad text or an unknown encoding, or TYKO_ERR_NO_MEMORY. */
TYKO_API TYKO_Error TYKO_Decode_decodeMsg(uint8_t** outMessage, uint32_t* outLength, const char* inText,
                                          uint32_t inTextLength, TYKO_MsgEncoding inEncoding);

TYKO_END_DECLS

#endif /* TYKO_BOOTSTRAP_H_ */
