/* The settings. They live in memory from TYKO_create to TYKO_destroy and may be used from any thread.
 *
 * A flag is stored as given; anything but 0 is true. A size, a count or a mode has a range: a value outside it is
 * refused with TYKO_ERR_INVALID_INPUT, and the value in force stays. Unless it says "at any time", a setter is refused
 * with TYKO_ERR_INVALID_STATE between TYKO_start and TYKO_stop. Without an engine every setter is refused with that
 * code and a getter gives 0 or NULL, unless it says otherwise. A text is copied by its setter; what a
 * getter returns is valid until that setting changes. Defaults are in brackets. */
#ifndef TYKO_CONFIG_H_
#define TYKO_CONFIG_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* ---- Messages ---- */

/* DM messages are WBXML, not XML [1]. */
TYKO_API TYKO_Error TYKO_Config_setEncodeWBXMLMsg(int32_t inIsEncode);
TYKO_API int32_t TYKO_Config_getEncodeWBXMLMsg(void);

/* The largest DM message in bytes, in both directions [3000]. A size outside TYKO_CONFIG_MIN_MSG_SIZE to
 * TYKO_CONFIG_MAX_MSG_SIZE is refused with TYKO_ERR_INVALID_INPUT and the size in force stays. A session holds about
 * three times this size on the heap, for the toolkit's workspace and the buffers of the exchange. */
TYKO_API TYKO_Error TYKO_Config_setMaxMsgSize(int32_t inMaxMsgSize);
TYKO_API int32_t TYKO_Config_getMaxMsgSize(void);

/* Below this no session can begin, whatever the account: package 1 takes at least 162 bytes besides the server's URL
 * and the device id (in WBXML, without credentials, with DevId the only device information), and the reply that
 * carries the header's status 157 besides the URL twice and the device id. Whether a larger size is enough depends on
 * the account and the encoding; a session whose message does not fit ends with the toolkit's code for a full buffer. */
#define TYKO_CONFIG_MIN_MSG_SIZE 160
/* 1 MiB, for which a session takes about 3 MiB. */
#define TYKO_CONFIG_MAX_MSG_SIZE 1048576

/* The largest object in bytes that a server may send in chunks [100000]. A size outside TYKO_CONFIG_MIN_OBJ_SIZE to
 * TYKO_CONFIG_MAX_OBJ_SIZE is refused with TYKO_ERR_INVALID_INPUT and the size in force stays. An object that is not
 * written to the tree as it arrives is collected in memory, which takes its whole size at its first chunk. */
TYKO_API TYKO_Error TYKO_Config_setMaxObjSize(int32_t inMaxObjSize);
TYKO_API int32_t TYKO_Config_getMaxObjSize(void);

/* The size is announced to the server as an unsigned number, in which 0 stands for none given. */
#define TYKO_CONFIG_MIN_OBJ_SIZE 1
/* 16 MiB, the most that a server can make the engine collect in memory for one object. */
#define TYKO_CONFIG_MAX_OBJ_SIZE 16777216

/* Serialised subtrees (TNDS) are accepted and produced [1, also without an engine]. */
TYKO_API TYKO_Error TYKO_Config_setTndsEnabled(int32_t inIsEnabled);
TYKO_API int32_t TYKO_Config_getTndsEnabled(void);

/* Binary data is base64-encoded in WBXML too, as it always is in XML [0]. */
TYKO_API TYKO_Error TYKO_Config_setB64EncodeBinDataOverWBXML(int32_t inIsB64);
TYKO_API int32_t TYKO_Config_getB64EncodeBinDataOverWBXML(void);

/* XML messages carry opaque data in CDATA sections [1]. */
TYKO_API TYKO_Error TYKO_Config_setPCDataOpaqueAsCDATA(int32_t inAsCData);
TYKO_API int32_t TYKO_Config_getPCDataOpaqueAsCDATA(void);

/* The session id is decimal, not hexadecimal [0]. */
TYKO_API TYKO_Error TYKO_Config_setSessionIDAsDec(int32_t inSessionIDAsDec);
TYKO_API int32_t TYKO_Config_getSessionIDAsDec(void);

/* A failure status for one of the client's commands ends the session [0]. */
TYKO_API TYKO_Error TYKO_Config_setAbortIfClientCommandFailed(int32_t inIsAbort);
TYKO_API int32_t TYKO_Config_getAbortIfClientCommandFailed(void);

/* How often a download reopens a connection after a non-fatal failure, and a session an exchange whose open or send
 * failed, from 0 to TYKO_CONFIG_MAX_NET_RETRIES [3]. Once a session's request has gone, a failure ends the session. A
 * download counts anew after a connection that brought new bytes at TYKO_CONN_LEAST_BYTES_PER_SECOND or more over its
 * life. */
TYKO_API TYKO_Error TYKO_Config_setMaxNetRetries(int32_t inMaxNetRetries);
TYKO_API int32_t TYKO_Config_getMaxNetRetries(void);

/* A connection is reopened at once, without a pause: a larger count would only let a server that closes every
 * connection keep one session busy for longer. */
#define TYKO_CONFIG_MAX_NET_RETRIES 100

/* Only kept: nothing in the engine reads it. At any time [0]. */
TYKO_API TYKO_Error TYKO_Config_set202statusCodeNotSupportedByServer(int32_t inIsNotSupported);
TYKO_API int32_t TYKO_Config_get202statusCodeNotSupportedByServer(void);

/* ---- Authentication ---- */

/* The client's nonce is taken afresh for every message [1]. */
TYKO_API TYKO_Error TYKO_Config_setIsClientNoncePerMessage(int32_t inIsClientNoncePerMessage);
TYKO_API int32_t TYKO_Config_getIsClientNoncePerMessage(void);

/* The server gets a new nonce in every message [1]. */
TYKO_API TYKO_Error TYKO_Config_setIsServerNoncePerMessage(int32_t inIsServerNoncePerMessage);
TYKO_API int32_t TYKO_Config_getIsServerNoncePerMessage(void);

/* With 0 a set-up message that answers a challenge repeats all of package 1; with 1 it holds only the Statuses, unless
 * the server has proved itself [0]. */
TYKO_API TYKO_Error TYKO_Config_setAllowChallengeWithPkg1(int32_t inIsAllowed);
TYKO_API int32_t TYKO_Config_getAllowChallengeWithPkg1(void);

enum {
  TYKO_NOTIFICATION_VERIFY_NEVER = 0,           /* the digest is not compared: anybody can start a session */
  TYKO_NOTIFICATION_VERIFY_TRY_ZERO_NONCE = 1,  /* a mismatch is tried again with a nonce of four zero bytes */
  TYKO_NOTIFICATION_VERIFY_KEEP_ZERO_NONCE = 2, /* and that nonce is then stored */
  TYKO_NOTIFICATION_VERIFY_STRICT = 3           /* a mismatch is final */
};

/* How a notification's digest is checked, one of the four above [TYKO_NOTIFICATION_VERIFY_KEEP_ZERO_NONCE]. The zero
 * nonce still needs the server's password, but it never expires: whoever records such a notification can play it again
 * at any time. */
TYKO_API TYKO_Error TYKO_Config_setNotificationVerificationMode(int32_t inMode);
TYKO_API int32_t TYKO_Config_getNotificationVerificationMode(void);

/* These cannot be changed. The types bound the server's authentication where an account names none. */
TYKO_API const char* TYKO_Config_getMinServerAuthType(void); /* ["syncml:auth-none"] */
TYKO_API const char* TYKO_Config_getMaxServerAuthType(void); /* ["syncml:auth-MAC"] */
TYKO_API int32_t TYKO_Config_getIsServerAuthRequired(void);  /* [1, also without an engine] */
TYKO_API int32_t TYKO_Config_getIsAllow212WithHMAC(void);    /* [0] */
TYKO_API int32_t TYKO_Config_getUseSequentialNonces(void);   /* [0] */

/* ---- Accounts and bootstrap ---- */

enum { TYKO_DM_VERSION_112 = 1, TYKO_DM_VERSION_12 = 2 };

/* Where DM 1.1.2 keeps its accounts. */
#define TYKO_DM_112_ACCOUNT_ROOT "./SyncML/DMAcc"

/* Sets four things, or after a failure none: the DM version, one of the two above; the DM 1.2 account root; whether
 * only that version's accounts are used [0]; and whether accounts are mirrored into the other version's layout [0]. A
 * NULL root keeps the one in force, except that DM 1.1.2 then takes its own. TYKO_ERR_INVALID_INPUT for another
 * version, when the root, as given or in force, is that of DM 1.1.2 and the version is not exclusive, or when
 * mirroring would find both layouts at one root. */
TYKO_API TYKO_Error TYKO_Config_setDMAccountConfiguration(int32_t inActiveAccountDMVersion,
                                                          const char* inDM12AccountRoot, int32_t inIsExclusive,
                                                          int32_t inUpdateInactiveDMAccount);

/* Any of the four may be NULL. */
TYKO_API void TYKO_Config_getDMAccountConfiguration(int32_t* outVersion, const char** outRoot, int32_t* outIsExclusive,
                                                    int32_t* outUpdateInactiveDMAccount);
TYKO_API int32_t TYKO_Config_getDMVersionExclusive(void);

/* Despite its name: whether accounts are mirrored. */
TYKO_API int32_t TYKO_Config_isDmAccountsLocked(void);

/* The DM version in force; another value than the two above is not taken. Unless it is exclusive, the engine changes
 * it to suit each session's account. At any time [TYKO_DM_VERSION_12, also without an engine]. */
TYKO_API void TYKO_Config_setDMVersion(int32_t inVersion);
TYKO_API int32_t TYKO_Config_getDMVersion(void);

/* The DM 1.2 account root; NULL keeps it. At any time ["./DMAcc"]. */
TYKO_API TYKO_Error TYKO_Config_setDMAccRoot(const char* inUri);
TYKO_API const char* TYKO_Config_getDMAccRoot(void);

/* The device has one account, and the root itself is its path [0]. */
TYKO_API TYKO_Error TYKO_Config_setDMAccSingle(int32_t inIsSingle);
TYKO_API int32_t TYKO_Config_getDMAccSingle(void);

/* A bootstrap may replace the account with the same server id. At any time [0]. A bootstrap that fails brings the old
 * account back, so its delete handlers run last: after the new account was added and stored. While accounts are
 * mirrored, an account of the other version with that server id counts as replaced too. */
TYKO_API TYKO_Error TYKO_Config_setAllowBootstrapOverwriteAccount(int32_t inIsAllowed);
TYKO_API int32_t TYKO_Config_getAllowBootstrapOverwriteAccount(void);

/* A provisioning document's client and server authentication levels are swapped [0]. */
TYKO_API TYKO_Error TYKO_Config_setSwapCpPeers(int32_t inIsSwapped);
TYKO_API int32_t TYKO_Config_getSwapCpPeers(void);

/* A plain DM 1.2 bootstrap may leave out the account's Name [0]. */
TYKO_API TYKO_Error TYKO_Config_setIsDMAccNameOptional(int32_t inIsOptional);
TYKO_API int32_t TYKO_Config_getIsDMAccNameOptional(void);

/* A plain bootstrap stores the port under a Port node of this name [0, ""]. A NULL name is the empty one; with the flag
 * clear the name stays as it is. */
TYKO_API TYKO_Error TYKO_Config_setIsUsingSAVOServer(int32_t inIsSavoServer, const char* inPlaceholder);
TYKO_API int32_t TYKO_Config_getIsUsingSAVOServer(void);
TYKO_API const char* TYKO_Config_getSAVOPlaceHolderName(void);

/* ---- Downloads ---- */

/* With 1, a download probes with HEAD and resumes by date in place of ETag; it still starts again when the rest comes
 * with another ETag or Last-Modified. 0 or 1; at any time: a running download keeps its mode [0]. */
TYKO_API TYKO_Error TYKO_Config_setAlternativeDL(int32_t inType);
TYKO_API int32_t TYKO_Config_getAlternativeDL(void);

/* A resumed download sends its ETag in If-Range, not in If-Match [0]. */
TYKO_API TYKO_Error TYKO_Config_setIfRangeInsteadOfIfMatch(int32_t inIsIfRange);
TYKO_API int32_t TYKO_Config_getIfRangeInsteadOfIfMatch(void);

/* From this call on a download is resumed even when the server gave no ETag. Nothing then tells that the object was
 * replaced, so the host must verify the package [0]. */
TYKO_API TYKO_Error TYKO_Config_setIgnoreMissingETag(void);
TYKO_API int32_t TYKO_Config_getIgnoreMissingETag(void);

/* A descriptor's DDVersion, when it has one, must begin with "1.", and the descriptor must give a type and a size
 * above 0. A descriptor without an objectURI is refused whatever this says [1]. */
TYKO_API TYKO_Error TYKO_Config_setDDVersionCheck(int32_t inDDVersionCheck);
TYKO_API int32_t TYKO_Config_getDDVersionCheck(void);

/* A request line carries the whole URL [0]. */
TYKO_API TYKO_Error TYKO_Config_setIsOMADLAbsoluteURL(int32_t inIsAbsoluteURL);
TYKO_API int32_t TYKO_Config_getIsOMADLAbsoluteURL(void);

/* From this call on a download's URL always names a descriptor [0]. */
TYKO_API TYKO_Error TYKO_Config_setPkgURLIsAlwaysDD(void);
TYKO_API int32_t TYKO_Config_getPkgURLIsAlwaysDD(void);

/* The opposite of its name: when set, the install notification is sent after a failed download too. Either way a failed
 * download is aborted with its code. When set, how the notification fares does not change the result; when clear, a
 * notification that the server refuses or that breaks off aborts a download that has succeeded [0]. */
TYKO_API TYKO_Error TYKO_Config_setInstallNotifySuccessOnly(int32_t inIsSuccessOnly);
TYKO_API int32_t TYKO_Config_getInstallNotifySuccessOnly(void);

/* The opposite of its name: from this call on a download request goes ahead of the other requests and starts even
 * while a DM session runs. Otherwise it waits for that session's end. At any time [0]. */
TYKO_API TYKO_Error TYKO_Config_disableSimultaneousSessions(void);
TYKO_API int32_t TYKO_Config_isSimultaneousSessionsDisabled(void);

/* ---- Connections ---- */

/* DM sessions (DM) and downloads (DL) each have a set. All of it may be set at any time; the setter waits for a running
 * trigger, and the value holds from the next session or download request on. */
typedef struct TYKO_CommParams {
  const char* proxy;            /* NULL connects directly */
  const char* userAgent;        /* may be NULL */
  int32_t authLevel;            /* TYKO_HTTP_AUTH_NONE or TYKO_HTTP_AUTH_BASIC */
  const char* userNamePassword; /* base64 of user name, colon and password; NULL without authentication */
  int32_t proxyAuthLevel;       /* the same two for the proxy */
  const char* proxyUsernamePassword;
  int32_t connTimeoutMS;
} TYKO_CommParams;

enum { TYKO_HTTP_AUTH_NONE = 0, TYKO_HTTP_AUTH_BASIC = 1, TYKO_HTTP_AUTH_DIGEST = 2 };

/* NULL clears the text, and so does TYKO_ERR_NO_MEMORY. [The product's name and version; no proxy.] */
TYKO_API TYKO_Error TYKO_Config_setOMADMUserAgentName(const char* inUserAgent);
TYKO_API const char* TYKO_Config_getOMADMUserAgentName(void);
TYKO_API TYKO_Error TYKO_Config_setOMADLUserAgentName(const char* inUserAgent);
TYKO_API const char* TYKO_Config_getOMADLUserAgentName(void);
TYKO_API TYKO_Error TYKO_Config_setDMProxy(const char* inProxy);
TYKO_API const char* TYKO_Config_getDMProxy(void);
TYKO_API TYKO_Error TYKO_Config_setDLProxy(const char* inProxy);
TYKO_API const char* TYKO_Config_getDLProxy(void);

/* A NULL name or password is the empty one. TYKO_ERR_INVALID_INPUT for a level other than the three above, which
 * leaves the level and login in force. TYKO_ERR_NOT_SUPPORTED for TYKO_HTTP_AUTH_DIGEST, and TYKO_ERR_NO_MEMORY, leave
 * no authentication [none]. */
TYKO_API TYKO_Error TYKO_Config_setDMHttpAuthentication(int32_t inAuthLevel, const char* inUserName,
                                                        const char* inPassword);
TYKO_API TYKO_Error TYKO_Config_setDLHttpAuthentication(int32_t inAuthLevel, const char* inUserName,
                                                        const char* inPassword);
TYKO_API TYKO_Error TYKO_Config_setDMProxyAuthentication(int32_t inAuthLevel, const char* inUserName,
                                                         const char* inPassword);
TYKO_API TYKO_Error TYKO_Config_setDLProxyAuthentication(int32_t inAuthLevel, const char* inUserName,
                                                         const char* inPassword);

/* For both sets, in milliseconds; 0 leaves it to the connection service [0]. A negative time is refused with
 * TYKO_ERR_INVALID_INPUT, and the time-out in force stays. */
TYKO_API TYKO_Error TYKO_Config_setConnIdleTimeout(int32_t inConnTimeoutMS);

TYKO_END_DECLS

#endif /* TYKO_CONFIG_H_ */
