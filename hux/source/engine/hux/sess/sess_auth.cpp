#include "sess_auth.h"

#include <algorithm>

#include "hux_base64.h"
#include "sess_account.h"
#include "sess_context.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_pl_random.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

struct AuthTypeTexts {
  SESS_AuthType type;
  const char* syncml;
  const char* shortForm;
  const char* dm12;
  const char* logged;
};

// In the order of their values.
constexpr AuthTypeTexts kAuthTypes[] = {
    {SESS_AUTH_NONE, CONST_auth_none, "auth-none", "NONE", "none"},
    {SESS_AUTH_BASIC, CONST_auth_basic, "auth-basic", "BASIC", "Basic"},
    {SESS_AUTH_MD5, CONST_auth_md5, "auth-md5", "DIGEST", "MD5"},
    {SESS_AUTH_HMAC, CONST_auth_hmac, "auth-MAC", "HMAC", "HMAC"},
};

constexpr char kHmacAlgorithm[] = "MD5";

TYKO_Error base64OfMd5(std::initializer_list<std::string_view> inPieces, ByteBuffer& outText) {
  return encodeBase64(md5Of(inPieces), outText);
}

// b64(name ":" secret)
TYKO_Error createBasicDigest(const SESS_Credentials& inWho, ByteBuffer& outText) {
  ByteBuffer joined;
  if (!joined.appendAll({inWho.name, ":", inWho.secret})) return TYKO_ERR_NO_MEMORY;
  return encodeBase64(joined.bytes(), outText);
}

// b64(MD5(b64(MD5(name ":" secret)) ":" nonce))
TYKO_Error createMD5Digest(const SESS_Credentials& inWho, Bytes inNonce, ByteBuffer& outText) {
  ByteBuffer key;
  TYKO_TRY(base64OfMd5({inWho.name, ":", inWho.secret}, key));
  return base64OfMd5({key.view(), ":", asText(inNonce)}, outText);
}

// b64(MD5(b64(MD5(name ":" secret)) ":" nonce ":" b64(MD5(body))))
TYKO_Error createHMACDigest(const SESS_Credentials& inWho, Bytes inNonce, Bytes inBody, ByteBuffer& outText) {
  ByteBuffer key, body;
  TYKO_TRY(base64OfMd5({inWho.name, ":", inWho.secret}, key));
  TYKO_TRY(base64OfMd5({asText(inBody)}, body));
  return base64OfMd5({key.view(), ":", asText(inNonce), ":", body.view()}, outText);
}

// Null when the server's last challenge, if there is one, has no nonce.
const char* getChallengeNonce(const SESS_SessionData& inSession) {
  return inSession.challengeMeta ? inSession.challengeMeta->nextNonce.get() : nullptr;
}

// Sequential nonces, which serve for debugging a server, differ in this byte alone.
int sequenceNumberOf(Bytes inNonce) { return inNonce.empty() ? 0 : inNonce[0]; }

void traceSequentialNonce(const char* inOutcome, Bytes inNonce) {
  if (!TYKO_Config_getUseSequentialNonces()) return;
  HUX_TRACE(AUTH, "%s server nonce %d\n", inOutcome, sequenceNumberOf(inNonce));
}

TYKO_Error createServerNonce(SESS_SessionData& ioSession) {
  ByteBuffer stored;
  const TYKO_Error result = SESS_getAccountNonce(ioSession, SESS_Side::kServer, stored);
  if (result != TYKO_ERR_NODE_MISSING) TYKO_TRY(result);
  HUX_TRACE(AUTH, "SESS_prepareChallenge() create new server nonce\n");

  Md5Digest& nonce = ioSession.newServerNonce;
  if (TYKO_Config_getUseSequentialNonces()) {
    constexpr int kSequenceLength = 8;
    nonce[0] = static_cast<uint8_t>(sequenceNumberOf(stored.bytes()) % kSequenceLength + 1);
    HUX_TRACE(AUTH, "Proposed new server nonce is %d\n", nonce[0]);
  } else {
    uint8_t random[4];
    if (!TYKO_PL_getRandomBytes(random, sizeof random)) return TYKO_ERR_UNSPECIFIED;
    nonce = md5Of({stored.view(), asText(random), ioSession.userName.c_str()});
    if (asText(nonce) == stored.view()) ++nonce[0];
  }
  ioSession.isNonceStorePending = true;
  return TYKO_ERR_OK;
}

// The mac that the server must have sent with this body.
TYKO_Error createServerHMAC(SESS_SessionData& ioSession, Bytes inBody, ByteBuffer& outMac) {
  if (TYKO_Config_getIsServerNoncePerMessage()) ioSession.serverNonce.reset();
  SESS_Credentials server{};
  TYKO_TRY(SESS_getCredentials(ioSession, SESS_Side::kServer, server));
  if (!ioSession.serverNonce) {
    ByteBuffer nonce;
    TYKO_TRY(SESS_getAccountNonce(ioSession, SESS_Side::kServer, nonce));
    ioSession.serverNonce = std::move(nonce);
  }
  return createHMACDigest(server, ioSession.serverNonce->bytes(), inBody, outMac);
}

TYKO_Error refuseHMAC(const SESS_SessionData& inSession, const char* inReason) {
  HUX_TRACE(AUTH, "SESS_checkHMACCredentials() failed: %s\n", inReason);
  return SESS_refuseAuthentication(inSession, SESS_Side::kServer, SESS_AUTH_HMAC, inReason);
}

}  // namespace

const char* SESS_convertAuthString(std::string_view inType, SESS_Layout inLayout) {
  const bool isDm112 = inLayout == SESS_Layout::kDm112;
  for (const AuthTypeTexts& row : kAuthTypes) {
    const bool isSyncml = equalsIgnoreCase(inType, row.syncml) || equalsIgnoreCase(inType, row.shortForm);
    if (isDm112) {
      if (isSyncml || equalsIgnoreCase(inType, row.dm12)) return row.syncml;
    } else if (row.type == SESS_AUTH_NONE) {
      // A DM 1.2 account always authenticates, so the weakest type there stands in for none.
      if (isSyncml) return kAuthTypes[SESS_AUTH_BASIC].dm12;
    } else if (isSyncml || inType == row.dm12) {
      return row.dm12;
    }
  }
  return isDm112 ? CONST_auth_hmac : kAuthTypes[SESS_AUTH_HMAC].dm12;
}

SESS_AuthType SESS_getAuthType(const char* inText) {
  const std::string_view text = orEmpty(inText);
  for (const AuthTypeTexts& row : kAuthTypes) {
    if (text != row.syncml) continue;
    if (row.type != SESS_AUTH_NONE) return row.type;
    bool isDm112 = false;
    if (SESS_speaksDm112(isDm112) != TYKO_ERR_OK) return SESS_AUTH_UNKNOWN;
    return isDm112 ? SESS_AUTH_NONE : SESS_AUTH_BASIC;
  }
  HUX_TRACE(AUTH, "SESS_getAuthType got (%s)\n", orNullWord(inText));
  return SESS_AUTH_UNKNOWN;
}

SESS_AuthType SESS_getTreeAuthType(const char* inText) {
  const std::string_view text = orEmpty(inText);
  for (const AuthTypeTexts& row : kAuthTypes) {
    if (text == row.syncml || text == row.shortForm || text == row.dm12) return row.type;
  }
  HUX_TRACE(AUTH, "SESS_getAuthType got (%s)\n", orNullWord(inText));
  return SESS_AUTH_HMAC;
}

bool SESS_isWeakerChallenge(const SESS_SessionData& inSession, SESS_AuthType inType) {
  return inType != SESS_AUTH_UNKNOWN && inType < inSession.preferredClientAuthType;
}

void SESS_obeyChallenge(SESS_SessionData& ioSession, SESS_AuthType inType, std::optional<SessMeta> inMeta) {
  ioSession.challengeMeta = std::move(inMeta);
  if (!isAuthenticatedForSession(ioSession.clientAuthState)) ioSession.clientAuthType = inType;
}

TYKO_Error SESS_getClientNonce(SESS_SessionData& ioSession) {
  const bool mayKeep = isAuthenticated(ioSession.clientAuthState) && !TYKO_Config_getIsClientNoncePerMessage();
  if (ioSession.clientNonce && mayKeep) return TYKO_ERR_OK;
  ioSession.clientNonce.reset();

  ByteBuffer nonce;
  const char* offered = getChallengeNonce(ioSession);
  TYKO_TRY(offered != nullptr ? decodeBase64(offered, nonce)
                              : SESS_getAccountNonce(ioSession, SESS_Side::kClient, nonce));
  ioSession.clientNonce = std::move(nonce);
  return TYKO_ERR_OK;
}

TYKO_Error SESS_updateClientNonce(SESS_SessionData& ioSession) {
  if (!ioSession.challengeMeta || !isAuthenticated(ioSession.serverAuthState)) {
    HUX_TRACE(AUTH, "SESS_updateClientNonce() nothing to do: %s\n",
              ioSession.challengeMeta ? "server not authenticated" : "no challenge");
    return TYKO_ERR_OK;
  }
  if (const char* offered = getChallengeNonce(ioSession)) {
    ByteBuffer nonce;
    TYKO_TRY(decodeBase64(offered, nonce));
    HUX_TRACE(AUTH, "SESS_updateClientNonce() updating client nonce\n");
    TYKO_TRY(SESS_setAccountNonce(ioSession, SESS_Side::kClient, nonce.bytes()));
  } else {
    HUX_TRACE(AUTH, "SESS_updateClientNonce() no nonce in challenge\n");
  }
  ioSession.challengeMeta.reset();
  return TYKO_ERR_OK;
}

TYKO_Error SESS_createBasicDigest(SESS_SessionData& ioSession, ByteBuffer& outCredential) {
  SESS_Credentials client{};
  TYKO_TRY(SESS_getCredentials(ioSession, SESS_Side::kClient, client));
  return createBasicDigest(client, outCredential);
}

TYKO_Error SESS_createMD5Digest(SESS_SessionData& ioSession, Bytes inNonce, ByteBuffer& outCredential) {
  SESS_Credentials client{};
  TYKO_TRY(SESS_getCredentials(ioSession, SESS_Side::kClient, client));
  return createMD5Digest(client, inNonce, outCredential);
}

TYKO_Error SESS_createHMACDigest(SESS_SessionData& ioSession, Bytes inNonce, Bytes inBody, ByteBuffer& outMac,
                                 const char*& outName) {
  SESS_Credentials client{};
  TYKO_TRY(SESS_getCredentials(ioSession, SESS_Side::kClient, client));
  TYKO_TRY(createHMACDigest(client, inNonce, inBody, outMac));
  outName = client.name;
  return TYKO_ERR_OK;
}

TYKO_Error SESS_prepareChallenge(SESS_SessionData& ioSession, SESS_Challenge& outChallenge) {
  outChallenge = {};
  if (ioSession.minServerAuthType <= SESS_AUTH_BASIC) return TYKO_ERR_OK;
  TYKO_TRY(createServerNonce(ioSession));
  outChallenge.type = ioSession.minServerAuthType == SESS_AUTH_MD5 ? CONST_auth_md5 : CONST_auth_hmac;
  return encodeBase64(ioSession.newServerNonce, outChallenge.nextNonce);
}

TYKO_Error SESS_refuseAuthentication(const SESS_SessionData& inSession, SESS_Side inRefused, SESS_AuthType inType,
                                     const char* inReason) {
  const bool isServers = inRefused == SESS_Side::kServer;
  const bool isKnown = inType >= SESS_AUTH_NONE && inType <= SESS_AUTH_HMAC;
  TYKO_LOG(SESSION, ERROR, "Authentication with %s failed: the %s refused the %s's credentials (%s): %s\n",
           inSession.serverId.c_str(), isServers ? "device" : "server", isServers ? "server" : "device",
           isKnown ? kAuthTypes[inType].logged : "unknown type", inReason);
  return TYKO_ERR_AUTHENTICATION_FAILED;
}

TYKO_Error SESS_updateServerNonce(SESS_SessionData& ioSession) {
  if (!ioSession.isNonceStorePending) return TYKO_ERR_OK;
  HUX_TRACE(AUTH, "SESS_updateServerNonce() storing new server nonce\n");
  traceSequentialNonce("Storing", ioSession.newServerNonce);
  TYKO_TRY(SESS_setAccountNonce(ioSession, SESS_Side::kServer, ioSession.newServerNonce));
  ioSession.isNonceStorePending = false;
  return TYKO_ERR_OK;
}

TYKO_Error SESS_checkCredentials(SESS_SessionData& ioSession, SESS_AuthType inType) {
  const std::optional<SessData> given = std::exchange(ioSession.serverCredData, std::nullopt);
  ioSession.serverCredMeta.reset();

  SESS_Credentials server{};
  ByteBuffer nonce, expected;
  TYKO_TRY(SESS_getCredentials(ioSession, SESS_Side::kServer, server));
  if (inType >= SESS_AUTH_MD5) TYKO_TRY(SESS_getAccountNonce(ioSession, SESS_Side::kServer, nonce));
  if (inType != SESS_AUTH_BASIC && inType != SESS_AUTH_MD5) {
    HUX_TRACE(AUTH, "SESS_checkCredentials() unknown authentication method\n");
    HUX_TRACE(AUTH, "SESS_checkCredentials() probably HMAC without headers\n");
    return TYKO_ERR_OK;
  }

  const bool isBasic = inType == SESS_AUTH_BASIC;
  TYKO_TRY(isBasic ? createBasicDigest(server, expected) : createMD5Digest(server, nonce.bytes(), expected));
  if (given && equalsInConstantTime(given->bytes(), expected.bytes())) {
    HUX_TRACE(AUTH, "SESS_checkCredentials() server authenticated\n");
    ioSession.isMessageProven = true;
    ioSession.serverAuthState = isBasic ? SESS_AUTH_STATE_SESSION : SESS_AUTH_STATE_SESSION_NONCE_DUE;
  } else if (!isBasic) {
    traceSequentialNonce("Failed to authenticate with", nonce.bytes());
  }
  return TYKO_ERR_OK;
}

TYKO_Error SESS_checkHMACCredentials(SESS_SessionData& ioSession, const char* inUserName, const char* inMac,
                                     const char* inAlgorithm, Bytes inBody) {
  SESS_AuthState& state = ioSession.serverAuthState;
  ioSession.isMessageProven = false;
  if (inUserName == nullptr || inMac == nullptr || ioSession.maxServerAuthType < SESS_AUTH_HMAC) {
    const bool isDue = ioSession.minServerAuthType == SESS_AUTH_HMAC && state != SESS_AUTH_STATE_NONE;
    return isDue ? refuseHMAC(ioSession, "no credentials supplied") : TYKO_ERR_OK;
  }

  ioSession.minServerAuthType = SESS_AUTH_HMAC;
  if (inAlgorithm != nullptr && TYKO_PL_strcmp(inAlgorithm, kHmacAlgorithm) != 0) {
    HUX_TRACE(AUTH, "SESS_checkHMACCredentials() failed: unknown algorithm (expected %s saw %s)\n", kHmacAlgorithm,
              inAlgorithm);
    return refuseHMAC(ioSession, "an algorithm other than MD5");
  }

  ByteBuffer expected;
  TYKO_TRY(createServerHMAC(ioSession, inBody, expected));
  if (equalsInConstantTime(asBytes(inMac), expected.bytes())) {
    HUX_TRACE(AUTH, "SESS_checkHMACCredentials(): server message authenticated\n");
    traceSequentialNonce("Authenticated with", ioSession.serverNonce->bytes());
    state = std::max(state, SESS_AUTH_STATE_MESSAGE_NONCE_DUE);
    ioSession.isMessageProven = true;
    return TYKO_ERR_OK;
  }

  traceSequentialNonce("Failed to authenticate with", ioSession.serverNonce->bytes());
  if (state == SESS_AUTH_STATE_CHALLENGED) return refuseHMAC(ioSession, "no match after a challenge");
  HUX_TRACE(AUTH, "SESS_checkHMACCredentials(): wrong server credentials supplied\n");
  state = SESS_AUTH_STATE_NONE;
  ioSession.serverNonce.reset();
  return TYKO_ERR_OK;
}
