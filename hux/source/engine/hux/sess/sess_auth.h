// Authentication in both directions: Basic, MD5 digest and HMAC, with their nonces. Failures are those of reading and
// writing the account (sess_account.h), unless a function names others.
#pragma once

#include "sess_account.h"
#include "sess_auth_types.h"
#include "sess_data.h"
#include "sess_layout.h"

// An authentication type in the layout's spelling. A text that names none counts as HMAC, the strongest.
const char* SESS_convertAuthString(std::string_view inType, SESS_Layout inLayout);

// The type of a SyncML text, or SESS_AUTH_UNKNOWN. DM 1.2 always authenticates, so there "none" means Basic.
SESS_AuthType SESS_getAuthType(const char* inText);

// The type of a text in an account, which has more spellings. An unknown one asks for the strongest, HMAC.
SESS_AuthType SESS_getTreeAuthType(const char* inText);

// Whether a challenge of this type asks the client for less than its account prefers. Only a server that has proved
// itself in the same message may do that: otherwise one forged reply could make the client reveal its password.
bool SESS_isWeakerChallenge(const SESS_SessionData& inSession, SESS_AuthType inType);

// Follows a challenge of the server: its meta brings the client's next nonce, and its type becomes the client's unless
// the client is accepted for the session.
void SESS_obeyChallenge(SESS_SessionData& ioSession, SESS_AuthType inType, std::optional<SessMeta> inMeta);

// Makes the session's client nonce current: that of the server's last challenge, else the account's.
// TYKO_ERR_NODE_MISSING when there is none, or the decoder's code for a challenge that is not base64.
TYKO_Error SESS_getClientNonce(SESS_SessionData& ioSession);

// Stores the nonce of the server's last challenge in the account, but only once that server is authenticated.
TYKO_Error SESS_updateClientNonce(SESS_SessionData& ioSession);

// The client's credentials as base64 text. The name lives as long as the session.
TYKO_Error SESS_createBasicDigest(SESS_SessionData& ioSession, tyko::ByteBuffer& outCredential);
TYKO_Error SESS_createMD5Digest(SESS_SessionData& ioSession, tyko::Bytes inNonce, tyko::ByteBuffer& outCredential);
TYKO_Error SESS_createHMACDigest(SESS_SessionData& ioSession, tyko::Bytes inNonce, tyko::Bytes inBody,
                                 tyko::ByteBuffer& outMac, const char*& outName);

// What the client asks of the server's next message.
struct SESS_Challenge {
  const char* type = CONST_auth_basic;
  tyko::ByteBuffer nextNonce;  // base64; empty for Basic
};

// Asks for the weakest type accepted. For MD5 and HMAC it makes a new nonce, which SESS_updateServerNonce must store
// before the message leaves. TYKO_ERR_UNSPECIFIED when the system has no random bytes.
TYKO_Error SESS_prepareChallenge(SESS_SessionData& ioSession, SESS_Challenge& outChallenge);
TYKO_Error SESS_updateServerNonce(SESS_SessionData& ioSession);

// Writes the one error line of an authentication that ends the session: whose credentials were refused (the device's
// by the server, or the server's by the device), of which type, and why. It names no credential. Returns
// TYKO_ERR_AUTHENTICATION_FAILED.
TYKO_Error SESS_refuseAuthentication(const SESS_SessionData& inSession, SESS_Side inRefused, SESS_AuthType inType,
                                     const char* inReason);

// Checks the Cred of the server's header and drops it. A match raises the server's state and proves the message; a
// mismatch is no failure.
TYKO_Error SESS_checkCredentials(SESS_SessionData& ioSession, SESS_AuthType inType);

// Checks the HMAC of a received message; any of the three texts may be null. A match authenticates the server for this
// message and proves the message, and a first mismatch takes that away. Called for every message that is received.
// TYKO_ERR_AUTHENTICATION_FAILED for a mismatch after a challenge, an unknown algorithm, or a missing HMAC where one is
// due.
TYKO_Error SESS_checkHMACCredentials(SESS_SessionData& ioSession, const char* inUserName, const char* inMac,
                                     const char* inAlgorithm, tyko::Bytes inBody);
