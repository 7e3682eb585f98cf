// The numbers of the SyncML DM protocol: status codes, alert codes and kinds of authentication.
#pragma once

#include <cstdint>

constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusAccepted = 202;
constexpr uint32_t kStatusDeliveredNotProcessed = 210;
constexpr uint32_t kStatusAuthenticationAccepted = 212;
constexpr uint32_t kStatusChunkAccepted = 213;
constexpr uint32_t kStatusCancelled = 214;
constexpr uint32_t kStatusNotExecuted = 215;
constexpr uint32_t kStatusNotModified = 304;
constexpr uint32_t kStatusUnauthorized = 401;
constexpr uint32_t kStatusForbidden = 403;
constexpr uint32_t kStatusNotFound = 404;
constexpr uint32_t kStatusNotAllowed = 405;
constexpr uint32_t kStatusNotSupported = 406;
constexpr uint32_t kStatusAuthenticationRequired = 407;
constexpr uint32_t kStatusTimeout = 408;
constexpr uint32_t kStatusTooLarge = 413;
constexpr uint32_t kStatusRangeNotSatisfiable = 416;
constexpr uint32_t kStatusAlreadyExists = 418;
constexpr uint32_t kStatusSizeMismatch = 424;
constexpr uint32_t kStatusPermissionDenied = 425;
constexpr uint32_t kStatusCommandFailed = 500;

constexpr uint32_t kAlertDisplay = 1100;
constexpr uint32_t kAlertConfirm = 1101;
constexpr uint32_t kAlertTextInput = 1102;
constexpr uint32_t kAlertSingleChoice = 1103;
constexpr uint32_t kAlertMultipleChoice = 1104;
constexpr uint32_t kAlertServerInitiated = 1200;
constexpr uint32_t kAlertClientInitiated = 1201;
constexpr uint32_t kAlertNextMessage = 1222;
constexpr uint32_t kAlertSessionAbort = 1223;
constexpr uint32_t kAlertNoEndOfData = 1225;
constexpr uint32_t kAlertGeneric = 1226;

// Ordered by strength.
enum SESS_AuthType : int32_t {
  SESS_AUTH_UNKNOWN = -1,
  SESS_AUTH_NONE = 0,
  SESS_AUTH_BASIC = 1,
  SESS_AUTH_MD5 = 2,
  SESS_AUTH_HMAC = 3,
};

// How far one side has proved itself to the other. In a "nonce due" state the next header Status hands out a nonce.
enum SESS_AuthState : int32_t {
  SESS_AUTH_STATE_NONE = 0,
  SESS_AUTH_STATE_CHALLENGED = 1,
  SESS_AUTH_STATE_MESSAGE_NONCE_DUE = 2,
  SESS_AUTH_STATE_MESSAGE = 3,
  SESS_AUTH_STATE_SESSION_NONCE_DUE = 4,
  SESS_AUTH_STATE_SESSION = 5,
};

// For the current message at least.
constexpr bool isAuthenticated(SESS_AuthState inState) { return inState >= SESS_AUTH_STATE_MESSAGE_NONCE_DUE; }

constexpr bool isAuthenticatedForSession(SESS_AuthState inState) {
  return inState >= SESS_AUTH_STATE_SESSION_NONCE_DUE;
}
