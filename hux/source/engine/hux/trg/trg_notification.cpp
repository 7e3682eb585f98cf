#include "trg_notification.h"

#include "hux_base64.h"
#include "hux_context.h"
#include "hux_dm.h"
#include "md5.h"
#include "sess_account.h"
#include "sess_layout.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using tyko::ByteBuffer;
using tyko::ByteReader;
using tyko::Bytes;
using tyko::orNoMemory;

namespace {

// The header's first 16 bits: the version (10), the UI mode (2), the initiator (1) and three for future use.
constexpr int kVersionShift = 6;
constexpr int kUiModeShift = 4;
constexpr uint16_t kUiModeMask = 0x3;
constexpr size_t kFutureUseSize = 3;

constexpr uint8_t kZeroNonce[4] = {};

struct Notification {
  Bytes digest;
  Bytes signedPart;
  uint16_t flags = 0;
  uint16_t sessionId = 0;
  Bytes serverId;
  Bytes vendorData;
};

struct Account {
  tyko::OwnedText path;
  SESS_Layout layout = SESS_Layout::kDm12;
};

struct ServerSecrets {
  ByteBuffer password;
  ByteBuffer nonce;
  ByteBuffer nonceLeaf;  // below the account; empty when the account has no credentials for its server
};

bool readNotification(Bytes inMessage, Notification& outNotification) {
  ByteReader reader(inMessage);
  if (!reader.take(kMd5Size, &outNotification.digest)) return false;
  outNotification.signedPart = reader.rest();
  if (!reader.takeU16BigEndian(&outNotification.flags) || !reader.skip(kFutureUseSize) ||
      !reader.takeU16BigEndian(&outNotification.sessionId) || !reader.takeU8Prefixed(&outNotification.serverId)) {
    return false;
  }
  outNotification.vendorData = reader.rest();
  return !outNotification.serverId.empty() || !reader.atEnd();
}

TYKO_Error findAccountIn(SESS_Layout inLayout, Bytes inServerId, Account& outAccount) {
  outAccount.layout = inLayout;
  return SESS_findAccount(inLayout, tyko::asText(inServerId), outAccount.path);
}

TYKO_Error findAccount(Bytes inServerId, Account& outAccount) {
  if (TYKO_Config_getDMVersion() == TYKO_DM_VERSION_112) {
    const TYKO_Error result = findAccountIn(SESS_Layout::kDm112, inServerId, outAccount);
    if (!isUnreadable(result)) return result;
  }
  return findAccountIn(SESS_Layout::kDm12, inServerId, outAccount);
}

TYKO_Error TRG_getTreeValue(std::string_view inAccount, std::initializer_list<std::string_view> inLeaf,
                            ByteBuffer& outValue) {
  ByteBuffer path;
  TYKO_TRY(orNoMemory(path.appendAll({inAccount, "/"}) && path.appendAll(inLeaf)));
  return path.size() > kMaxAccountPathLength ? TYKO_ERR_BUFFER_OVERFLOW : fetchTreeValue(path.c_str(), outValue);
}

// An account without an entry for its server has the empty password and nonce.
TYKO_Error TRG_getPasswordAndNonce(const char* inAccount, ServerSecrets& outSecrets) {
  ByteBuffer appAuth;
  ByteBuffer entries;
  TYKO_TRY(orNoMemory(appAuth.appendAll({inAccount, "/AppAuth"})));
  TYKO_TRY(SESS_listChildren(appAuth.c_str(), entries));
  for (ByteReader names(entries.view()); !names.atEnd();) {
    const std::string_view entry = names.takeField('/');
    ByteBuffer level;
    TYKO_TRY(TRG_getTreeValue(appAuth.view(), {entry, "/AAuthLevel"}, level));
    if (level.empty() || !std::string_view(kServerLevel).starts_with(level.view())) continue;
    TYKO_TRY(TRG_getTreeValue(appAuth.view(), {entry, "/AAuthSecret"}, outSecrets.password));
    return orNoMemory(outSecrets.nonceLeaf.appendAll({"AppAuth/", entry, "/AAuthData"}));
  }
  return TYKO_ERR_OK;
}

TYKO_Error readSecrets(const Account& inAccount, ServerSecrets& outSecrets) {
  if (inAccount.layout == SESS_Layout::kDm112) {
    TYKO_TRY(TRG_getTreeValue(inAccount.path.get(), {"ServerPW"}, outSecrets.password));
    TYKO_TRY(orNoMemory(outSecrets.nonceLeaf.assign("ServerNonce")));
  } else {
    TYKO_TRY(TRG_getPasswordAndNonce(inAccount.path.get(), outSecrets));
  }
  if (outSecrets.nonceLeaf.empty()) return TYKO_ERR_OK;
  return TRG_getTreeValue(inAccount.path.get(), {outSecrets.nonceLeaf.view()}, outSecrets.nonce);
}

tyko::Md5Digest TRG_calcOverallDigest(const ByteBuffer& inCredentials, Bytes inNonce, const ByteBuffer& inBody) {
  return tyko::md5Of({inCredentials.view(), ":", tyko::asText(inNonce), ":", inBody.view()});
}

TYKO_Error storeZeroNonce(const Account& inAccount, const ServerSecrets& inSecrets) {
  if (inSecrets.nonceLeaf.empty()) return TYKO_ERR_NODE_MISSING;
  HUX_TRACE(TRIGGER, "TRG: set AAuthData to 0 \n");
  return setAccountValue(inAccount.path.get(), inSecrets.nonceLeaf.c_str(), kZeroNonce);
}

// The digest is H(B64(H(server id ":" password)) ":" nonce ":" B64(H(what follows the digest))).
TYKO_Error TRG_verifyNotification(const Account& inAccount, const Notification& inNotification, int32_t inMode) {
  ServerSecrets secrets;
  ByteBuffer credentials;
  ByteBuffer body;
  TYKO_TRY(readSecrets(inAccount, secrets));
  TYKO_TRY(tyko::encodeBase64(tyko::md5Of({tyko::asText(inNotification.serverId), ":", secrets.password.view()}),
                              credentials));
  TYKO_TRY(tyko::encodeBase64(tyko::md5Of({tyko::asText(inNotification.signedPart)}), body));
  const auto matches = [&](Bytes inNonce) {
    return tyko::equalsInConstantTime(TRG_calcOverallDigest(credentials, inNonce, body), inNotification.digest);
  };

  if (inMode == TYKO_NOTIFICATION_VERIFY_NEVER || matches(secrets.nonce.bytes())) return TYKO_ERR_OK;
  if (inMode == TYKO_NOTIFICATION_VERIFY_STRICT) return TYKO_ERR_BAD_NOTIFICATION_DIGEST;
  // A server that has lost track of the nonce signs with the zero nonce.
  if (!matches(kZeroNonce)) {
    HUX_TRACE(TRIGGER, "Failed to verify notification msg with nonce 0\n");
    return TYKO_ERR_BAD_NOTIFICATION_DIGEST;
  }
  HUX_TRACE(TRIGGER, "verification notification with nonce 0 succeeded\n");
  return inMode == TYKO_NOTIFICATION_VERIFY_KEEP_ZERO_NONCE ? storeZeroNonce(inAccount, secrets) : TYKO_ERR_OK;
}

void describe(const Notification& inNotification, TrgInfo& outInfo) {
  outInfo.version = inNotification.flags >> kVersionShift;
  outInfo.uiMode = static_cast<TRG_UiMode>(inNotification.flags >> kUiModeShift & kUiModeMask);
  outInfo.sessionId = inNotification.sessionId;
  outInfo.vendorData = inNotification.vendorData.data();
  outInfo.vendorDataLength = static_cast<uint16_t>(inNotification.vendorData.size());
  outInfo.msg = nullptr;
  outInfo.msgLen = 0;
}

}  // namespace

TYKO_Error TRG_parseNotification(Bytes inMessage, TrgInfo& ioInfo) {
  HUX_TRACE(TRIGGER, "TRG_parseNotification(%p, %zu)\n", static_cast<const void*>(inMessage.data()), inMessage.size());
  Notification notification;
  if (!readNotification(inMessage, notification)) return TYKO_ERR_BAD_NOTIFICATION;

  Account account;
  if (const TYKO_Error result = findAccount(notification.serverId, account); result != TYKO_ERR_OK) {
    HUX_TRACE_ALWAYS("TRG: could not find msg serverId in tree\n");
    return result;
  }
  if (TYKO_PL_snprintf(ioInfo.account, sizeof(ioInfo.account), "%s", account.path.get()) < 0)
    return TYKO_ERR_BUFFER_OVERFLOW;
  HUX_TRACE(TRIGGER, "TRG_parseNotification: dmAccPath = %s\n", ioInfo.account);

  const int32_t mode = TYKO_Config_getNotificationVerificationMode();
  if (const TYKO_Error result = TRG_verifyNotification(account, notification, mode); result != TYKO_ERR_OK) {
    HUX_TRACE_ALWAYS("TRG: notification msg failed verification\n");
    if (mode != TYKO_NOTIFICATION_VERIFY_NEVER) return result;
  }
  // Only now does the session have an account: a forgery must not even set off the mirroring.
  HUX_Context_getDmState()->accountPath = std::move(account.path);
  TYKO_TRY(HUX_Context_updateVersion(ioInfo));  // the account may be of the version that is not in force
  describe(notification, ioInfo);
  return TYKO_ERR_OK;
}
