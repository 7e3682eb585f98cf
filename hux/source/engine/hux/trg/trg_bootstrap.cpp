#include "trg_bootstrap.h"

#include "hmac_sha.h"
#include "trg_context.h"
#include "tyko_bootstrap.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_hex.h"
#include "tyko_utl_owned.h"

namespace {

constexpr uint32_t kMacTextLength = 2 * kSha1Size;
constexpr size_t kMinPinMacLength = 10;

TYKO_Error refusePin() {
  HUX_TRACE_ALWAYS("TRG: bad bootstrap PIN length\n");
  return TYKO_ERR_BOOT_BAD_PIN;
}

TYKO_Error verdict(tyko::Bytes inComputed, tyko::Bytes inExpected) {
  if (tyko::equalsInConstantTime(inComputed, inExpected)) return TYKO_ERR_OK;
  HUX_TRACE_ALWAYS("TRG: boot msg failed authentication\n");
  return TYKO_ERR_BOOT_AUTH_FAILED;
}

TYKO_Error checkMac(TRG_Context& ioContext, bool inWithNetworkSecret, std::string_view inPin, tyko::Bytes inMessage) {
  uint32_t secretLength = 0;
  if (inWithNetworkSecret) TYKO_TRY(HUX_TRG_getNss(ioContext.key, kMaxNetworkSecretLength, &secretLength));
  if (secretLength > kMaxNetworkSecretLength) return TYKO_ERR_BUFFER_OVERFLOW;
  if (!tyko::ByteWriter(std::span(ioContext.key).subspan(secretLength)).put(inPin)) return refusePin();
  HMAC_SHA(ioContext.key, secretLength + inPin.size(), inMessage.data(), inMessage.size(), ioContext.hmac);
  return verdict(ioContext.hmac, ioContext.mac);
}

// The PIN's first half is the key, and its second half spells the first bytes of the HMAC, each modulo 10.
TYKO_Error checkPinMac(TRG_Context& ioContext, std::string_view inPin, tyko::Bytes inMessage) {
  if (inPin.size() < kMinPinMacLength || inPin.size() % 2 != 0) return refusePin();
  const size_t half = inPin.size() / 2;
  HMAC_SHA(inPin.data(), half, inMessage.data(), inMessage.size(), ioContext.hmac);
  for (uint8_t& byte : ioContext.hmac) byte = static_cast<uint8_t>('0' + byte % 10);
  return verdict(tyko::Bytes(ioContext.hmac).first(half), tyko::asBytes(inPin).last(half));
}

}  // namespace

TYKO_Error TRG_prepareBootstrapAuth(TRG_SecMethod inSecurity, const char* inMac, tyko::Bytes inMessage) {
  HUX_TRACE(TRIGGER, "TRG_HUX_authBootstrap(%d, %p, %p, %zu)\n", inSecurity, static_cast<const void*>(inMac),
            static_cast<const void*>(inMessage.data()), inMessage.size());
  if (inSecurity == TRG_SEC_NONE || inSecurity == TRG_SEC_USERPINMAC) return TYKO_ERR_OK;
  if (TYKO_PL_strlen(tyko::orEmpty(inMac)) != kMacTextLength) {
    HUX_TRACE_ALWAYS("TRG: bootstrap MAC length incorrect\n");
    return TYKO_ERR_BOOT_BAD_MAC;
  }
  if (TYKO_UTL_hexDecode(inMac, TRG_Context_get()->mac, kMacTextLength) != TYKO_ERR_OK) {
    HUX_TRACE_ALWAYS("TRG: bad bootstrap MAC\n");
    return TYKO_ERR_BOOT_BAD_MAC;
  }
  return TYKO_ERR_OK;
}

TYKO_Error TRG_authBootstrap(TRG_SecMethod inSecurity, std::string_view inPin, tyko::Bytes inMessage) {
  TRG_Context& context = *TRG_Context_get();
  const tyko::ScopeExit wipe([&] { context = {}; });
  if (inPin.size() > kMaxPinLength) return refusePin();
  switch (inSecurity) {
    case TRG_SEC_NONE:
      return TYKO_ERR_OK;
    case TRG_SEC_NETWPIN:
      return checkMac(context, true, {}, inMessage);
    case TRG_SEC_USERPIN:
      return checkMac(context, false, inPin, inMessage);
    case TRG_SEC_USERNETWPIN:
      return checkMac(context, true, inPin, inMessage);
    case TRG_SEC_USERPINMAC:
      return checkPinMac(context, inPin, inMessage);
    default:
      HUX_TRACE_ALWAYS("TRG: bootstrap message has unknown SEC %d\n", inSecurity);
      return TYKO_ERR_BOOT_UNKNOWN_SEC;
  }
}
