// The working memory of the running DM or bootstrap session. It is cleared at every start and end.
#pragma once

#include "md5.h"
#include "sess_commands.h"
#include "sess_largeobj.h"
#include "tyko/session.h"

// One side's name and secret, read from the tree once in a session. A server that replaces them does not thereby lock
// itself out of the session that is running.
struct SESS_CachedCredentials {
  tyko::ByteBuffer name;
  tyko::ByteBuffer secret;
};

// Frees the alerts, their items and all their texts.
void freeGenericAlertList(TYKO_GenericAlert* inAlerts);

// Where the client sends its next message.
struct SESS_ServerAddress {
  tyko::OwnedText url;
  std::optional<uint16_t> port;
  bool isProven = false;  // see SESS_SessionData::isRespUriProven
};

struct SESS_SessionData {
  int16_t instanceId = 0;  // of the toolkit; 0 when there is none
  uint32_t triggerType = 0;
  uint32_t sessionId = 0;
  char sessionIdText[kIU32TextSize] = "";

  // The account.
  tyko::ByteBuffer accountPath;
  tyko::ByteBuffer serverId;  // the requester of every tree operation; empty only in a bootstrap, which has all rights
  tyko::OwnedText serverUrl;  // replaced by a RespURI
  std::optional<uint16_t> port;  // goes into the URL; none once the server has sent a RespURI
  tyko::OwnedText accountUrl;    // the account's own address, port and all: the HTTP login is meant for its origin
  // Whether serverUrl is a RespURI from a message that proved its server, which may have the HTTP login on any origin.
  // That proof is known once the message has been judged, and so is read when the next message is sent.
  bool isRespUriProven = false;
  bool isRespUriJudged = true;
  // What the RespURI of the last message replaced: the set-up goes back to it if that message proves to be forged.
  std::optional<SESS_ServerAddress> replacedAddress;
  tyko::ByteBuffer userName;
  tyko::OwnedText deviceId;  // null in a bootstrap
  std::optional<SESS_CachedCredentials> clientCredentials;
  std::optional<SESS_CachedCredentials> serverCredentials;

  // The host gives these only once, but a challenge makes the client repeat package 1.
  tyko::OwnedBy<TYKO_GenericAlert, freeGenericAlertList> genericAlerts;

  // The message being built.
  uint32_t nextMsgId = 1;
  uint32_t nextCmdId = 1;              // runs on through all messages
  uint32_t commandCount = 0;           // its Statuses and Results
  uint32_t freeAfterHeaderStatus = 0;  // about what an otherwise empty message has room for
  uint32_t outgoingSent = 0;           // bytes sent of the value that goes out in chunks; 0 when none does
  bool isFinalReceived = false;        // the answer that completes the server's package carries Final

  // From the server's message header. A size of 0 was not announced.
  uint32_t incomingMsgId = 0;
  bool hasIncomingMsgId = false;  // a message of the server has been taken in this session
  uint32_t serverMaxMsgSize = 0;
  uint32_t serverMaxObjSize = 0;
  tyko::OwnedText serverSourceUri;

  // How the client proves itself.
  SESS_AuthState clientAuthState = SESS_AUTH_STATE_NONE;
  SESS_AuthType clientAuthType = SESS_AUTH_NONE;
  SESS_AuthType preferredClientAuthType = SESS_AUTH_NONE;  // the account's; less is asked only by a proven server
  std::optional<SessMeta> challengeMeta;                   // of the server's last Chal, until its nonce is stored
  std::optional<tyko::ByteBuffer> clientNonce;

  // How the server proves itself.
  SESS_AuthState serverAuthState = SESS_AUTH_STATE_NONE;
  SESS_AuthType minServerAuthType = SESS_AUTH_UNKNOWN;
  SESS_AuthType maxServerAuthType = SESS_AUTH_UNKNOWN;
  std::optional<SessMeta> serverCredMeta;  // the Cred of its header, until it is checked
  std::optional<SessData> serverCredData;
  std::optional<tyko::ByteBuffer> serverNonce;  // the one that its HMAC is checked with
  bool isMessageProven = false;  // the last message received had a good HMAC, or a good Cred in the set-up
  tyko::Md5Digest newServerNonce{};
  bool isNonceStorePending = false;

  // The server's commands.
  SESS_BlockState blocks;
  SESS_LargeObject incoming;
};
