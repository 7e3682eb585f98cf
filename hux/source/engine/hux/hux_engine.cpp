#include "hux_engine.h"

#include "hux_bootstrap.h"
#include "hux_context.h"
#include "hux_dm.h"
#include "omadl.h"
#include "sess_context.h"
#include "sess_layout.h"
#include "sml_context.h"
#include "tman.h"
#include "trg_context.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_mmi.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"
#include "wbxml_context.h"

using namespace tyko;

namespace {

constexpr struct {
  TYKO_Error (*create)();
  void (*destroy)();
} kComponents[] = {
    {HUX_Context_create, HUX_Context_destroy},   {SML_Context_create, SML_Context_destroy},
    {SESS_Context_create, SESS_Context_destroy}, {TREE_Context_create, TREE_Context_destroy},
    {TRG_Context_create, TRG_Context_destroy},   {WBXML_Context_create, WBXML_Context_destroy},
};

// A machine's answer to a trigger that the next one should try.
constexpr TYKO_Error kNotOwned = TYKO_ERR_INVALID_STATE;

void destroyComponents(size_t inCount) {
  while (inCount > 0) kComponents[--inCount].destroy();
}

TYKO_Error startComponents() {
  if (!HUX_MMI_init()) return TYKO_ERR_UNSPECIFIED;
  TYKO_TRY(TMAN_init());
  return TREE_read();
}

// The others only steer a session that runs already.
bool isRequest(HUX_TRG_Type inType) {
  return inType == HUX_TRG_BOOTSTRAP || inType == HUX_TRG_INIT_DM_SERVER || inType == HUX_TRG_INIT_DM_CLIENT ||
         inType == HUX_TRG_INIT_DL;
}

// For a request that cannot start, which the core then ends as an aborted session.
[[gnu::cold, gnu::noinline]] TYKO_Error refuse(HUX_TRG_Type inType, const char* inWhy, TYKO_Error inCode) {
  TYKO_LOG(ENGINE, ERROR, "The request of type %u is refused: %s\n", inType, inWhy);
  return inCode;
}

// A path that is too long leaves the block's empty.
TYKO_Error setAccount(TrgInfo& ioInfo, std::initializer_list<std::string_view> inPieces) {
  ByteWriter writer({reinterpret_cast<uint8_t*>(ioInfo.account), sizeof ioInfo.account - 1});
  const bool fits = std::all_of(inPieces.begin(), inPieces.end(), [&](auto inPiece) { return writer.put(inPiece); });
  ioInfo.account[fits ? writer.written() : 0] = '\0';
  return fits ? TYKO_ERR_OK : TYKO_ERR_BUFFER_OVERFLOW;
}

// The root's first child in tree order that has its own server id leaf. Whoever may write below the root can put other
// nodes and leaves beside the accounts, and none of them is one.
const TREE_Node* findFirstAccount(TREE_Node* inRoot, SESS_Layout inLayout) {
  for (TREE_Node* child = inRoot->firstChild; child != nullptr; child = child->nextSibling) {
    const TREE_Node* serverId = TREE_findChild(child, SESS_serverIdLeaf(inLayout));
    if (serverId != nullptr && TREE_isLeaf(serverId)) return child;
  }
  return nullptr;
}

TYKO_Error setDefaultAccount(TrgInfo& ioInfo) {
  const int32_t version = TYKO_Config_getDMVersion();
  const SESS_Layout layout = version == TYKO_DM_VERSION_112 ? SESS_Layout::kDm112 : SESS_Layout::kDm12;
  const char* root = "";
  if (version == TYKO_DM_VERSION_112 || version == TYKO_DM_VERSION_12) root = SESS_accountRoot(layout);
  if (TYKO_Config_getDMAccSingle() != 0) return setAccount(ioInfo, {root});

  TREE_Node* accounts = isNullOrEmpty(root) ? nullptr : TREE_findNode(root);
  if (const TREE_Node* account = accounts != nullptr ? findFirstAccount(accounts, layout) : nullptr) {
    return setAccount(ioInfo, {root, "/", account->name.get()});
  }
  // A bootstrap makes the first account.
  return ioInfo.type == HUX_TRG_BOOTSTRAP ? TYKO_ERR_OK : TYKO_ERR_NODE_MISSING;
}

TYKO_Error setTriggerInfo(const TRG_Data& inTrigger, TrgInfo& outInfo) {
  outInfo = {};
  outInfo.type = inTrigger.type;
  outInfo.uiMode = TRG_UI_MODE_INFORMATIVE;
  outInfo.profile = inTrigger.profile;
  outInfo.msg = inTrigger.msg;
  outInfo.msgLen = inTrigger.msgLen;
  outInfo.uri = inTrigger.uri;
  outInfo.errCode = inTrigger.errCode;
  outInfo.alertType = inTrigger.alertType;
  outInfo.correlator = inTrigger.correlator;
  outInfo.genAlertsCreator = inTrigger.genAlertsCreator;
  const TYKO_Error result =
      inTrigger.account != nullptr ? setAccount(outInfo, {inTrigger.account}) : setDefaultAccount(outInfo);
  // A running session must get its triggers whatever has become of the accounts.
  if (isRequest(inTrigger.type) && result != TYKO_ERR_OK) {
    return refuse(inTrigger.type,
                  result == TYKO_ERR_NODE_MISSING
                      ? "it names no account, and no child of the accounts' root has its own "
                        "server id"
                      : "its account path is too long",
                  result);
  }
  return HUX_Context_updateVersion(outInfo);
}

TYKO_Error setSuspended(HUX_Context& ioEngine, bool inIsSuspended) {
  return std::exchange(ioEngine.isSuspended, inIsSuspended) != inIsSuspended ? TYKO_ERR_OK : TYKO_ERR_INVALID_STATE;
}

TYKO_Error startDownload(const HUX_Context& inEngine, const char* inUrlNode) {
  if (inEngine.dlState != nullptr || inEngine.bsState != nullptr) return kNotOwned;
  ByteBuffer url;
  const TYKO_Error read = TMAN_readValue(TMAN_APPLICATION, orEmpty(inUrlNode), url);
  if (read != TYKO_ERR_OK) return refuse(HUX_TRG_INIT_DL, "its URL node cannot be read", read);
  return HUL_download(url.c_str());
}

// The last in line, so it also answers for what nobody owns.
TYKO_Error routeToDownload(const HUX_Context& inEngine, const TRG_Data& inTrigger) {
  const bool isItsConnection = HUL_ownsConnection(inTrigger.connId);
  switch (inTrigger.type) {
    case HUX_TRG_INIT_DL:
      return startDownload(inEngine, inTrigger.uri);
    case HUX_TRG_COMM_OPENED:
      return isItsConnection ? HUL_onOpened() : TYKO_ERR_OK;
    case HUX_TRG_COMM_RECVD:
      return isItsConnection ? HUL_onReceived() : TYKO_ERR_OK;
    case HUX_TRG_COMM_BROKEN:
      return isItsConnection ? HUL_onBroken(static_cast<TYKO_Error>(inTrigger.errCode)) : TYKO_ERR_OK;
    case HUX_TRG_CMD_CANCEL:
      HUL_onAbort(true);
      return TYKO_ERR_OK;
    case HUX_TRG_MMI_DL_CONFIRM:
      return HUL_onContinue();
    case HUX_TRG_BOOTSTRAP:
    case HUX_TRG_INIT_DM_SERVER:
    case HUX_TRG_INIT_DM_CLIENT:
    case HUX_TRG_MMI_NOTI_DATA_HANDLED:
    case HUX_TRG_MMI_USER_SELECT:
    case HUX_TRG_MMI_PIN_ACCEPTED:
      return kNotOwned;
    default:
      return TYKO_ERR_UNKNOWN_TRIGGER;
  }
}

TYKO_Error runInternal(HUX_Context& ioEngine, const TRG_Data& inTrigger) {
  TrgInfo info;
  TYKO_TRY(setTriggerInfo(inTrigger, info));
  if (inTrigger.type == HUX_TRG_CMD_SUSPEND) return setSuspended(ioEngine, true);
  if (inTrigger.type == HUX_TRG_CMD_RESUME) return setSuspended(ioEngine, false);
  if (ioEngine.isSuspended) return TYKO_ERR_SUSPENDED;

  // No machine keeps a cancel to itself, so one ends all three.
  TYKO_Error result = DmRun(info, inTrigger.connId);
  if (result == kNotOwned) result = BsRun(inTrigger, info);
  if (result == kNotOwned) result = routeToDownload(ioEngine, inTrigger);
  return result;
}

}  // namespace

TYKO_Error DmUpdateVersion(TrgInfo* ioInfo) {
  const int32_t configured = TYKO_Config_getDMVersion();
  if (configured != TYKO_DM_VERSION_112 && configured != TYKO_DM_VERSION_12) {
    HUX_TRACE(SESSION, "DmUpdateVersion: Unsupported DM version!!!!\n");
    return TYKO_ERR_INVALID_CALL;
  }
  const std::string_view account = ioInfo->account;
  if (isRequest(ioInfo->type) && !account.empty() && TYKO_Config_getDMVersionExclusive() == 0) {
    TYKO_Config_setDMVersion(account.starts_with(TYKO_DM_112_ACCOUNT_ROOT) ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12);
  }
  const bool isDm112 = TYKO_Config_getDMVersion() == TYKO_DM_VERSION_112;
  ioInfo->version = isDm112 ? HUX_VERSION_DM_112 : HUX_VERSION_DM_12;
  SESS_Context_getProtoPcdata() = isDm112 ? kProtocolDm112 : kProtocolDm12;
  SESS_Context_getVersionPcdata() = isDm112 ? kVersionDm112 : kVersionDm12;
  return TYKO_ERR_OK;
}

TYKO_Error TRG_HUX_init_memory() {
  for (size_t made = 0; made < std::size(kComponents); ++made) {
    const TYKO_Error result = kComponents[made].create();
    if (result == TYKO_ERR_OK) continue;
    destroyComponents(made);
    return result;
  }
  return TYKO_ERR_OK;
}

TYKO_Error TRG_HUX_init() {
  if (HUX_Context_getEngineState() == nullptr || HUX_Context_isEngineStarted()) return TYKO_ERR_INVALID_CALL;
  HUX_Context_setEngineStarted(true);
  const TYKO_Error result = startComponents();
  if (result != TYKO_ERR_OK) TRG_HUX_term();
  return result;
}

TYKO_Error TRG_HUX_run(const TRG_Data* inTrigger) {
  // Before the start the stored tree has not been read, and a session would write its own over it.
  HUX_Context* engine = HUX_Context_getEngineState();
  if (inTrigger == nullptr) return TYKO_ERR_INVALID_CALL;
  if (!HUX_Context_isEngineStarted())
    return refuse(inTrigger->type, "the engine has not started", TYKO_ERR_INVALID_CALL);
  if (engine->isRunning) return TYKO_ERR_INVALID_CALL;
  engine->isRunning = true;
  const TYKO_Error result = runInternal(*engine, *inTrigger);
  engine->isRunning = false;
  return result;
}

void TRG_HUX_term() {
  const HUX_Context* engine = HUX_Context_getEngineState();
  if (engine == nullptr || engine->isRunning) return;
  DmStop();
  BsTerm(TYKO_ERR_SESSION_STOPPED);
  HUL_term();
  HUX_Context_setEngineStarted(false);
  TMAN_term();
  HUX_MMI_term();
  destroyComponents(std::size(kComponents));
}
