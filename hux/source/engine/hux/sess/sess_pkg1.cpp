#include "sess_pkg1.h"

#include "hux_base64.h"
#include "hux_context.h"
#include "hux_dm.h"
#include "sess_account.h"
#include "sess_message.h"
#include "sess_outgoing.h"
#include "sess_status.h"
#include "sess_utils.h"
#include "sml.h"
#include "tree.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

TYKO_Error storeValueCallback(TREE_Node* inNode, TREE_WalkKind inKind, void* ioLeaves) {
  if (inKind != TREE_WALK_LEAF) return TYKO_ERR_OK;
  SessReplaceItem leaf;
  leaf.path = TREE_getNodeFullPathDup(inNode);
  if (!leaf.path) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(TREE_getPropertyDup(inNode, TREE_PROPERTY_TYPE, leaf.type));
  TYKO_TRY(TREE_getPropertyDup(inNode, TREE_PROPERTY_FORMAT, leaf.format));

  // The value is read last, since its handler may delete the node.
  char value[255];
  uint32_t length = 0;
  const TYKO_Error result = TREE_getValue(inNode, 0, value, sizeof value, &length);
  if (!isUnreadable(result) && length <= sizeof value) {
    TYKO_TRY(result);
    if (!leaf.value.emplace().assign(std::string_view(value, length))) return TYKO_ERR_NO_MEMORY;
    // A leaf of Format "b64" holds its bytes, and the server is told to decode what it gets, as in a Get's Results.
    if (orEmpty(leaf.format.get()) == kFormatBase64) TYKO_TRY(encodeBase64(leaf.value->bytes(), *leaf.value));
  }
  return orNoMemory(static_cast<Vector<SessReplaceItem>*>(ioLeaves)->push(std::move(leaf)));
}

SessItem toSessItem(SessReplaceItem inLeaf) {
  SessItem item;
  item.sourceURI = std::move(inLeaf.path);
  item.data = std::move(inLeaf.value);
  item.meta.emplace();
  item.meta->type = std::move(inLeaf.type);
  item.meta->format = std::move(inLeaf.format);
  return item;
}

TYKO_Error prepareReplace(SESS_SessionData& ioSession, Vector<SessReplaceItem> inLeaves) {
  SessItems items;
  for (SessReplaceItem& leaf : inLeaves) {
    if (!items.push(toSessItem(std::move(leaf)))) return TYKO_ERR_NO_MEMORY;
  }

  HUX_TRACE(SESSION, "---------- Command %u REPLACE\n", ioSession.nextCmdId);
  SESS_OutNumber cmdId;
  SESS_OutItems converted;
  SmlGenericCmd replace{};
  replace.kind = SML_PE_REPLACE;
  replace.CmdID = cmdId.iu32ToPcdata(ioSession.nextCmdId++);
  TYKO_TRY(converted.convert(items, SESS_CMD_REPLACE, replace.items));
  return KX_smlReplaceCmd(ioSession.instanceId, &replace);
}

TYKO_Error traceCoding(const char* inWhat, TYKO_Error inResult) {
  HUX_TRACE(SESSION, "%s command coding result 0x%x\n", inWhat, inResult);
  return inResult;
}

TYKO_Error prepareDeviceInformation(SESS_SessionData& ioSession) {
  SessReplaceContents contents;
  TYKO_TRY(SESS_Context_createPkg1ReplaceItems(contents));
  for (Vector<SessReplaceItem>& leaves : contents) {
    // SyncML has no Replace without items.
    if (!leaves.empty()) TYKO_TRY(traceCoding("Replace", prepareReplace(ioSession, std::move(leaves))));
  }
  return TYKO_ERR_OK;
}

TYKO_Error prepareGenericAlerts(SESS_SessionData& ioSession, const TrgInfo& inInfo) {
  if (inInfo.alertType != nullptr) {
    const TYKO_Error result =
        SESS_prepareAlertWithIntData(ioSession, kAlertGeneric, inInfo.uri, "indeterminate", inInfo.alertType,
                                     static_cast<uint32_t>(inInfo.errCode), inInfo.correlator);
    TYKO_TRY(traceCoding("DM Report alert", result));
  }
  if (inInfo.genAlertsCreator == nullptr) return TYKO_ERR_OK;
  if (!ioSession.genericAlerts) ioSession.genericAlerts.reset(inInfo.genAlertsCreator());
  return traceCoding("DM report multiple alert", SESS_prepareMultipleAlertsWithMultipleItems(
                                                     ioSession, kAlertGeneric, ioSession.genericAlerts.get()));
}

}  // namespace

TYKO_Error SESS_preparePkg1(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "Entering SESS_preparePkg1\n");
  TYKO_TRY(SESS_processStatusQ(ioSession));
  const uint32_t code = ioSession.triggerType == HUX_TRG_INIT_DM_SERVER ? kAlertServerInitiated : kAlertClientInitiated;
  TYKO_TRY(traceCoding("Alert", SESS_prepareAlert(ioSession, code, nullptr)));
  TYKO_TRY(prepareDeviceInformation(ioSession));
  return prepareGenericAlerts(ioSession, HUX_Context_getDmState()->info);
}

TYKO_Error HUX_defaultPackage1ReplaceContentsTwoParams(const char* inRoot, uint32_t inWalkCount,
                                                       SessReplaceContents& ioContents) {
  for (uint32_t walk = 0; walk < inWalkCount; ++walk) {
    Vector<SessReplaceItem> leaves;
    const TYKO_Error result = TREE_walkTreeOnce(inRoot, storeValueCallback, &leaves);
    if (result != TYKO_ERR_OK) {
      HUX_TRACE(SESSION, "!!! Fetching %s for package1 failed 0x%x\n", inRoot, result);
      return isUnreadable(result) ? TYKO_ERR_OK : result;
    }
    if (!ioContents.push(std::move(leaves))) return TYKO_ERR_NO_MEMORY;
  }
  return TYKO_ERR_OK;
}

TYKO_Error HUX_defaultPackage1ReplaceContentsParams(const char* inRoot, SessReplaceContents& ioContents) {
  return HUX_defaultPackage1ReplaceContentsTwoParams(inRoot, 1, ioContents);
}

TYKO_Error HUX_createPkg1DevInfoItemsList(SessReplaceContents& outContents) {
  return HUX_defaultPackage1ReplaceContentsParams("./DevInfo", outContents);
}
