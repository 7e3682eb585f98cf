#include "hux_bootstrap.h"

#include "hux_context.h"
#include "sess_context.h"
#include "sess_core.h"
#include "sess_layout.h"
#include "sess_mirror.h"
#include "trg_bootstrap.h"
#include "tyko/config.h"
#include "tyko_bootstrap.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_core_account.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

namespace {

bool isOnlyAccountProtected() {
  return TYKO_Config_getDMAccSingle() && !TYKO_Config_getAllowBootstrapOverwriteAccount();
}

void report(TYKO_SessionState inState, TYKO_Error inResult) {
  HUX_TRG_sessionStateChange(TYKO_SESSION_TYPE_BOOTSTRAP, inState, inResult, 0);
}

void MoveToNextBsState(HUX_BsSessionState inState) { HUX_Context_getBsState()->state = inState; }

// Stores the tree where the bootstrap's result is fixed already, by its failure or by its report: a store that fails
// then can only be told.
void storeTreeOrTell(const char* inWhich) {
  const TYKO_Error written = TREE_write();
  if (written != TYKO_ERR_OK) TYKO_LOG(SESSION, ERROR, "%s was not stored: error 0x%x\n", inWhich, written);
}

TYKO_Error applyAndStore(BsState& ioBootstrap, std::string_view inPin) {
  TYKO_TRY(TRG_authBootstrap(ioBootstrap.security, inPin, ioBootstrap.message.bytes()));
  TYKO_TRY(SESS_init(ioBootstrap.info));
  TYKO_TRY(SESS_bootstrap(ioBootstrap.info));
  TYKO_TRY(ioBootstrap.changes.releaseRemovedIds());
  return TREE_write();
}

TYKO_Error finish(BsState& ioBootstrap, std::string_view inPin) {
  const int32_t versionBefore = TYKO_Config_getDMVersion();
  MoveToNextBsState(HUX_BS_STATE_VERIFY);
  const TYKO_Error result = applyAndStore(ioBootstrap, inPin);
  MoveToNextBsState(HUX_BS_STATE_DONE);

  if (result == TYKO_ERR_OK) {
    ioBootstrap.changes.commit();
    // Only now, since it changes other accounts too. BsTerm stores what it made.
    SESS_mirrorAccountsIfEnabled(ioBootstrap.accountPath.c_str());
  } else {
    ioBootstrap.changes.rollBack();
    TYKO_Config_setDMVersion(versionBefore);
    storeTreeOrTell("The tree as it was before the refused bootstrap");  // a node handler may have stored it halfway
  }
  BsTerm(result);
  return result;
}

TYKO_Error prepare(BsState& ioBootstrap, const TRG_Data& inTrigger, const TrgInfo& inInfo) {
  TYKO_TRY(tyko::orNoMemory(ioBootstrap.message.assign(tyko::Bytes(inTrigger.msg, inTrigger.msgLen))));
  ioBootstrap.info = inInfo;
  ioBootstrap.info.msg = ioBootstrap.message.data();
  ioBootstrap.security = inTrigger.security;
  TYKO_TRY(TRG_prepareBootstrapAuth(inTrigger.security, inTrigger.mac, ioBootstrap.message.bytes()));
  return TRG_needsPin(inTrigger.security) ? HUX_TRG_getPin() : TYKO_ERR_OK;
}

TYKO_Error start(const TRG_Data& inTrigger, const TrgInfo& inInfo) {
  if (isOnlyAccountProtected()) {
    TYKO_LOG(SESSION, ERROR, "The bootstrap is refused: it may not replace the single account\n");
    return TYKO_ERR_BOOT_SINGLE_ACCOUNT;
  }
  if (HUX_Context_getBsState() != nullptr || HUX_Context_getDmState() != nullptr ||
      HUX_Context_getDlState() != nullptr) {
    return TYKO_ERR_INVALID_STATE;
  }
  BsState* bootstrap = tyko::make<BsState>().release();
  if (bootstrap == nullptr) return TYKO_ERR_NO_MEMORY;
  HUX_Context_setBsState(bootstrap);
  report(TYKO_SESSION_STATE_STARTED, TYKO_ERR_OK);

  if (const TYKO_Error result = prepare(*bootstrap, inTrigger, inInfo); result != TYKO_ERR_OK) {
    BsTerm(result);
    return result;
  }
  return TRG_needsPin(bootstrap->security) ? TYKO_ERR_OK : finish(*bootstrap, {});
}

TYKO_Error takePin(const TrgInfo& inInfo) {
  BsState* bootstrap = HUX_Context_getBsState();
  if (bootstrap == nullptr || bootstrap->state != HUX_BS_STATE_START) return TYKO_ERR_INVALID_STATE;
  if (isOnlyAccountProtected()) return TYKO_ERR_BOOT_SINGLE_ACCOUNT;
  return finish(*bootstrap, tyko::asText({inInfo.msg, inInfo.msgLen}));
}

}  // namespace

TYKO_Error BsRun(const TRG_Data& inTrigger, const TrgInfo& inInfo) {
  switch (inTrigger.type) {
    case HUX_TRG_BOOTSTRAP:
      return start(inTrigger, inInfo);
    case HUX_TRG_MMI_PIN_ACCEPTED:
      return takePin(inInfo);
    case HUX_TRG_CMD_CANCEL:
      BsTerm(TYKO_ERR_SESSION_STOPPED);
      return TYKO_ERR_INVALID_STATE;
    default:
      return TYKO_ERR_INVALID_STATE;
  }
}

void BsTerm(TYKO_Error inResult) {
  const tyko::Owned<BsState> bootstrap(HUX_Context_getBsState());
  if (!bootstrap) return;
  SESS_terminate();
  if (inResult == TYKO_ERR_OK) {
    HUX_TRACE(SESSION, "BsTerm: HUX_TRG_setCurrentAccount structure: %s\n",
              SESS_activeLayout() == SESS_Layout::kDm112 ? "1.1.2" : "1.2");
    HUX_TRG_setCurrentAccount(bootstrap->accountPath.c_str());
    report(TYKO_SESSION_STATE_COMPLETED, TYKO_ERR_OK);
    // The account is stored already: this adds its mirror, and what the observers wrote.
    storeTreeOrTell("The completed bootstrap's tree");
  } else {
    report(TYKO_SESSION_STATE_ABORTED, inResult);
  }
  HUX_Context_setBsState(nullptr);
}
