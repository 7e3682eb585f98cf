#include "sess_plainboot.h"

#include "hux_bootstrap.h"
#include "hux_context.h"
#include "sess_account.h"
#include "sess_context.h"
#include "sess_core.h"
#include "sess_inbox.h"
#include "sess_layout.h"
#include "sess_utils.h"
#include "sml.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_utf8.h"

using tyko::ByteBuffer;
using tyko::ByteReader;
using tyko::orNoMemory;

namespace {

enum Need : uint8_t { kOptional, kRequired, kRequiredUnlessConfigured };
enum Role : uint8_t { kOrdinary, kServerId, kNonce };

// A child of the account node.
struct SESS_BootNode {
  const char* name;
  Need need;
  Role role = kOrdinary;
};

constexpr SESS_BootNode kDm12Nodes[] = {
    {"AppID", kRequired},
    {"ServerID", kRequired, kServerId},
    {"Name", kRequiredUnlessConfigured},
    {"PrefConRef", kOptional},
    {"ToConRef", kOptional},
    {"AppAddr", kRequired},
    {"AAuthPref", kOptional},
    {"AppAuth", kRequired},
    {"Ext", kOptional},
};

constexpr SESS_BootNode kDm112Nodes[] = {
    {"Addr", kRequired},
    {"AddrType", kOptional},
    {"PortNbr", kOptional},
    {"ConRef", kOptional},
    {"ServerId", kRequired, kServerId},
    {"ServerPW", kRequired},
    {"ServerNonce", kRequired, kNonce},
    {"UserName", kRequired},
    {"ClientPW", kOptional},
    {"ClientNonce", kOptional, kNonce},
    {"AuthPref", kOptional},
    {"Name", kOptional},
};

constexpr std::string_view kAppAuthLeaves[] = {"AAuthLevel", "AAuthType", "AAuthName", "AAuthSecret", "AAuthData"};

// What the check has learnt about the message's account.
struct BootAccount {
  SESS_Layout layout;
  const char* root;
  ByteBuffer& path;
  const SessData* serverId = nullptr;
  uint32_t seenNodes = 0;  // a bit for each row of nodes()

  bool isDm112() const { return layout == SESS_Layout::kDm112; }
  std::span<const SESS_BootNode> nodes() const {
    if (isDm112()) return kDm112Nodes;
    return kDm12Nodes;
  }
};

// --- Paths. Whole names are compared, and a leading "./" makes no difference. ---

bool isBelow(const char* inPath, const char* inAncestor) { return TMAN_checkPrefix(inPath, inAncestor, nullptr); }

bool isAtOrBelow(const char* inPath, const char* inAncestor) {
  return TREE_relativePath(inPath) == TREE_relativePath(inAncestor) || isBelow(inPath, inAncestor);
}

// What follows the ancestor and its "/".
ByteReader pathBelow(const char* inPath, const char* inAncestor) {
  ByteReader rest(TREE_relativePath(inPath));
  rest.takeUpTo(TREE_relativePath(inAncestor).size() + 1);
  return rest;
}

// The account root that the path lies below, or null.
const char* rootAbove(const char* inPath) {
  for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
    if (isBelow(inPath, SESS_accountRoot(layout))) return SESS_accountRoot(layout);
  }
  return nullptr;
}

// --- The items. ---

bool isInterior(const SessItem& inItem) { return hasFormat(inItem, kFormatNode); }

// The Add decodes a "b64" value and stores it as "bin" by itself.
TYKO_Error setMetaItemToBin(SessItem& ioItem) {
  if (hasFormat(ioItem, kFormatBase64)) return TYKO_ERR_OK;
  if (!ioItem.meta) ioItem.meta.emplace();
  return orNoMemory(tyko::assignText(ioItem.meta->format, kNonceFormat));
}

TYKO_Error acceptIf(bool inIsLegal) { return inIsLegal ? TYKO_ERR_OK : TYKO_ERR_BOOT_BAD_MESSAGE; }

TYKO_Error refuseNode(const SessItem& inItem) {
  return SESS_REFUSE_BOOT("BOOT: illegal DM account node: %s\n", inItem.targetURI.get());
}

TYKO_Error verifyBootAdd_ToConRef(std::string_view inLeaf) { return acceptIf(inLeaf == "ConRef"); }

TYKO_Error verifyBootAdd_AppAuth(std::string_view inLeaf, SessItem& ioItem) {
  if (inLeaf == "AAuthData") return setMetaItemToBin(ioItem);
  return acceptIf(std::find(std::begin(kAppAuthLeaves), std::end(kAppAuthLeaves), inLeaf) != std::end(kAppAuthLeaves));
}

// A SAVO server sends its port as AddrType/x/PortNbr, which is moved to where a session looks for it.
TYKO_Error verifyBootAdd_Port(const BootAccount& inAccount, std::string_view inEntry, ByteReader inRest,
                              SessItem& ioItem) {
  std::string_view name;
  if (!inRest.takeUntil('/', &name)) return refuseNode(ioItem);
  if (TYKO_Config_getIsUsingSAVOServer() && inRest.restText() == "PortNbr") {
    ByteBuffer target;
    TYKO_TRY(orNoMemory(target.appendAll({inAccount.path.view(), "/AppAddr/", inEntry, "/Port/",
                                          tyko::orEmpty(TYKO_Config_getSAVOPlaceHolderName()), "/PortNbr"})));
    ioItem.targetURI = target.release();
    return TYKO_ERR_OK;
  }
  if (!inRest.takeUntil('/', &name)) return refuseNode(ioItem);
  return acceptIf(inRest.restText() == "PortNbr");
}

TYKO_Error verifyBootAdd_AppAddr(const BootAccount& inAccount, std::string_view inEntry, ByteReader inRest,
                                 SessItem& ioItem) {
  const std::string_view leaf = inRest.restText();
  if (TYKO_Config_getIsUsingSAVOServer()) {
    if (leaf == "Port" || inRest.consume("AddrType/")) return verifyBootAdd_Port(inAccount, inEntry, inRest, ioItem);
    return acceptIf(leaf == "Addr" || leaf == "AddrType");
  }
  if (leaf.starts_with("Port")) return verifyBootAdd_Port(inAccount, inEntry, inRest, ioItem);
  return acceptIf(leaf.starts_with("Addr"));
}

// `inRest` is what follows the DM 1.2 account's child `inNode`.
TYKO_Error verifyEntryLeaf(const BootAccount& inAccount, std::string_view inNode, ByteReader inRest, SessItem& ioItem) {
  if (inNode != "ToConRef" && inNode != "AppAuth" && inNode != "AppAddr") return TYKO_ERR_OK;
  std::string_view entry;
  if (!inRest.takeUntil('/', &entry)) return refuseNode(ioItem);
  if (inNode == "AppAddr") return verifyBootAdd_AppAddr(inAccount, entry, inRest, ioItem);
  if (inNode == "AppAuth") return verifyBootAdd_AppAuth(inRest.restText(), ioItem);
  return verifyBootAdd_ToConRef(inRest.restText());
}

// The id is judged as it will be stored: decoded, and in a leaf that sessions and later bootstraps will find.
TYKO_Error takeServerId(BootAccount& ioAccount, SessItem& ioItem) {
  if (ioAccount.serverId != nullptr) return SESS_REFUSE_BOOT("BOOT: multiple serverId nodes!\n");
  if (!ioItem.data) return SESS_REFUSE_BOOT("BOOT: serverId node has no data!\n");
  TYKO_TRY(decodeItemData(ioItem));
  if (!ioItem.data || !SESS_isValidServerId(ioItem.data->view()) || !tyko::isXmlText(ioItem.data->view())) {
    return SESS_REFUSE_BOOT("BOOT: illegal serverId\n");
  }
  ioAccount.serverId = &*ioItem.data;

  ByteBuffer target;
  TYKO_TRY(orNoMemory(target.appendAll({ioAccount.path.view(), "/", SESS_serverIdLeaf(ioAccount.layout)})));
  ioItem.targetURI = target.release();
  return TYKO_ERR_OK;
}

TYKO_Error verifyAccountLeaf(BootAccount& ioAccount, SessItem& ioItem) {
  ByteReader rest = pathBelow(ioItem.targetURI.get(), ioAccount.path.c_str());
  const std::string_view name = rest.takeField('/');
  const std::span<const SESS_BootNode> nodes = ioAccount.nodes();
  const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const SESS_BootNode& inNode) {
    return tyko::equalsIgnoreCase(inNode.name, name);
  });
  if (node == nodes.end()) return TYKO_ERR_OK;

  ioAccount.seenNodes |= 1U << (node - nodes.begin());
  if (node->role == kServerId) return rest.atEnd() ? takeServerId(ioAccount, ioItem) : refuseNode(ioItem);
  if (node->role == kNonce) return setMetaItemToBin(ioItem);
  return ioAccount.isDm112() ? TYKO_ERR_OK : verifyEntryLeaf(ioAccount, name, rest, ioItem);
}

TYKO_Error verifyItem(BootAccount& ioAccount, SessItem& ioItem) {
  const char* target = ioItem.targetURI.get();
  if (isBelow(target, ioAccount.path.c_str()))
    return isInterior(ioItem) ? TYKO_ERR_OK : verifyAccountLeaf(ioAccount, ioItem);
  // The Add has every right, so it must stay out of the other accounts.
  if (rootAbove(target) != nullptr && !isAtOrBelow(target, ioAccount.path.c_str())) return refuseNode(ioItem);
  if (ioAccount.isDm112() && isInterior(ioItem) && isAtOrBelow(target, kDm112ConnectionRoot) &&
      HUX_TREE_findNode(target)) {
    return SESS_REFUSE_BOOT("BOOT: Con node already exists\n");
  }
  return TYKO_ERR_OK;
}

// A later answer in XML must carry what the Add stores: node names, types, formats, and the values that are not binary.
// The message's opaque data can hold any bytes.
TYKO_Error verifyText(const SessItem& inItem) {
  const bool isBinary = hasFormat(inItem, kNonceFormat) || hasFormat(inItem, kFormatBase64);
  const char* properties[] = {inItem.targetURI.get(), inItem.meta ? inItem.meta->type.get() : nullptr,
                              inItem.meta ? inItem.meta->format.get() : nullptr};
  const auto isText = [](const char* inText) { return inText == nullptr || tyko::isXmlText(inText); };
  if (std::ranges::all_of(properties, isText) && (isBinary || !inItem.data || tyko::isXmlText(inItem.data->view()))) {
    return TYKO_ERR_OK;
  }
  return SESS_REFUSE_BOOT("BOOT: an item holds no text\n");
}

// --- The Add as a whole. ---

TYKO_Error verifyAddForm(const SessCmd& inAdd) {
  if (std::string_view(tyko::orEmpty(inAdd.cmdId.get())) != "1")
    return SESS_REFUSE_BOOT("BOOT: bad CmdId in ADD command\n");
  if (inAdd.meta) return SESS_REFUSE_BOOT("BOOT: illegal elements in ADD command\n");
  if (inAdd.items.empty()) return SESS_REFUSE_BOOT("BOOT: zero items in ADD command\n");
  for (const SessItem& item : inAdd.items) {
    if (!item.targetURI) return SESS_REFUSE_BOOT("BOOT: item lacks Target element\n");
    if (item.sourceURI || item.has(kItemTargetHasName)) {
      return SESS_REFUSE_BOOT("BOOT: item has Source or Target/LocName element\n");
    }
    // Chunks would be stored as a value that the checks have never seen, or be left unfinished.
    if (item.has(kItemMoreData)) return SESS_REFUSE_BOOT("BOOT: illegal elements in ADD command\n");
  }
  return TYKO_ERR_OK;
}

// The checks and the transaction must see where an item really goes.
TYKO_Error resolveInboxItems(SessItems& ioItems) {
  for (SessItem& item : ioItems) {
    if (!SESS_isInboxUri(item.targetURI.get())) continue;
    if (item.has(kItemFromTnds)) return refuseNode(item);
    TYKO_TRY(SESS_resolveInbox(item.meta ? item.meta->type.get() : nullptr, item.targetURI));
  }
  return TYKO_ERR_OK;
}

// Takes the first interior item below the root, whatever version is in force: nothing else is an account.
TYKO_Error findAccountNode(BootAccount& ioAccount, const SessItems& inItems) {
  if (TYKO_Config_getDMAccSingle()) return orNoMemory(ioAccount.path.assign(ioAccount.root));
  for (const SessItem& item : inItems) {
    const char* target = item.targetURI.get();
    if (!isInterior(item) || !isBelow(target, ioAccount.root)) continue;
    // Anything deeper than a root's child lies inside another account.
    if (!SESS_isValidAccountName(pathBelow(target, ioAccount.root).restText())) return refuseNode(item);
    TYKO_TRY(orNoMemory(ioAccount.path.appendAll({"./", TREE_relativePath(target)})));
    return ioAccount.path.size() > kMaxAccountPathLength ? refuseNode(item) : TYKO_ERR_OK;
  }
  return SESS_REFUSE_BOOT("BOOT: DM account node missing\n");
}

TYKO_Error verifyRequiredNodes(const BootAccount& inAccount) {
  TYKO_Error result = TYKO_ERR_OK;
  uint32_t bit = 1;
  for (const SESS_BootNode& node : inAccount.nodes()) {
    const bool isRequired =
        node.need == kRequired || (node.need == kRequiredUnlessConfigured && !TYKO_Config_getIsDMAccNameOptional());
    if (isRequired && (inAccount.seenNodes & bit) == 0)
      result = SESS_REFUSE_BOOT("BOOT: missing DMAcc node '%s'\n", node.name);
    bit <<= 1;
  }
  return result;
}

TYKO_Error verifyMayExist(const BootAccount& inAccount) {
  const bool mayOverwrite = TYKO_Config_getAllowBootstrapOverwriteAccount();
  if (inAccount.isDm112())
    return mayOverwrite ? TYKO_ERR_OK : SESS_REFUSE_BOOT("BOOT: DM account node already exists\n");
  HUX_TRACE_ALWAYS("BOOT: DM account node already exists '%s'\n", inAccount.path.c_str());
  return acceptIf(mayOverwrite && isAtOrBelow(inAccount.path.c_str(), inAccount.root));
}

TYKO_Error isTaken(const BootAccount& inAccount, bool& outIsTaken) {
  tyko::OwnedText holder;
  const TYKO_Error result = SESS_findAccount(inAccount.layout, inAccount.serverId->view(), holder);
  outIsTaken = result == TYKO_ERR_OK;
  return result == TYKO_ERR_NODE_MISSING ? TYKO_ERR_OK : result;
}

// An account is replaced only by one of the same name and the same server id.
TYKO_Error makeRoom(const BootAccount& inAccount, bool inExists, SESS_Transaction& ioChanges) {
  const char* serverId = inAccount.serverId->c_str();
  bool taken = false;
  TYKO_TRY(isTaken(inAccount, taken));
  if (!taken) {
    if (!TYKO_Config_getDMAccSingle()) {
      return inExists ? SESS_REFUSE_BOOT("BOOT: trying to change the server ID to %s, forbidden\n", serverId)
                      : TYKO_ERR_OK;
    }
    HUX_TRACE_ALWAYS("BOOT: serverId is different in a single account configuration\n");
    return TYKO_ERR_BOOT_SINGLE_ACCOUNT;
  }
  if (inAccount.isDm112() && !inExists)
    return SESS_REFUSE_BOOT("BOOT: server ID already exists in another DM Account node\n");
  TYKO_TRY(SESS_verifyServerIdIsFree(inAccount.layout, serverId));

  bool isOwn = false;
  TYKO_TRY(SESS_holdsServerId(inAccount.path.c_str(), inAccount.layout, inAccount.serverId->view(), isOwn));
  if (!isOwn) return SESS_REFUSE_BOOT("BOOT: ERROR; server ID %s already exists on another account\n", serverId);
  HUX_TRACE_ALWAYS("BOOT: Deleting existing bootstrap account %s\n", inAccount.path.c_str());
  if (!ioChanges.removeAccount(inAccount.path.c_str()))
    return SESS_REFUSE_BOOT("BOOT: error deleting the existing account\n");
  return TYKO_ERR_OK;
}

// Checks the Add against the layout, gives the record the account's path and removes the account that it replaces.
TYKO_Error SESS_verifyBootAdd(SESS_Layout inLayout, SessCmd& ioAdd, BsState& ioBootstrap) {
  BootAccount account{inLayout, getDmaccountRoot(SESS_Context_getVersionPcdata()), ioBootstrap.accountPath};
  if (account.root == nullptr) {
    if (!account.isDm112()) return SESS_REFUSE_BOOT("BOOT: DM account node missing\n");
    HUX_TRACE_ALWAYS("BOOT: Bad configuration of DM Account root\n");
    return TYKO_ERR_INVALID_INPUT;
  }
  TYKO_TRY(verifyAddForm(ioAdd));
  TYKO_TRY(resolveInboxItems(ioAdd.items));
  TYKO_TRY(findAccountNode(account, ioAdd.items));
  HUX_TRACE(SESSION, "SESS_processBoot: account is %s \n", account.path.c_str());
  for (SessItem& item : ioAdd.items) TYKO_TRY(verifyItem(account, item));
  for (const SessItem& item : ioAdd.items) TYKO_TRY(verifyText(item));

  const bool exists = HUX_TREE_findNode(account.path.c_str());
  if (exists) TYKO_TRY(verifyMayExist(account));
  TYKO_TRY(verifyRequiredNodes(account));
  TYKO_TRY(makeRoom(account, exists, ioBootstrap.changes));
  return SESS_verifyCounterpartIsFree(inLayout, account.serverId->view());
}

// --- The message. ---

TYKO_Error loadMessage(SmlInstanceId inInstance, tyko::Bytes inMessage) {
  uint8_t* workspace = nullptr;
  uint32_t room = 0;
  TYKO_TRY(KX_smlLockWriteBuffer(inInstance, &workspace, &room));
  tyko::ByteWriter writer({workspace, room});
  const bool fits = writer.put(inMessage);
  TYKO_TRY(KX_smlUnlockWriteBuffer(inInstance, static_cast<uint32_t>(writer.written())));
  return fits ? TYKO_ERR_OK : TYKO_ERR_BUFFER_OVERFLOW;
}

// Fills the COMMAND queue. The message's header chooses the session's protocol and version.
TYKO_Error decodeMessage(SmlInstanceId inInstance) {
  TYKO_TRY(KX_smlSetEncoding(inInstance, SML_ENCODING_WBXML));
  const TYKO_Error result = KX_smlProcessData(inInstance, SML_ALL_COMMANDS);
  const TYKO_Error reset =
      TYKO_Config_getEncodeWBXMLMsg() ? TYKO_ERR_OK : KX_smlSetEncoding(inInstance, SML_ENCODING_XML);
  if (result == TYKO_ERR_OK) return reset;
  HUX_TRACE_ALWAYS("Failed to parse boot message\n");
  return result;
}

TYKO_Error verifyCommandSequence(const SessQueue& inCommands) {
  static constexpr struct {
    SessCmdType type;
    const char* ordinal;
    const char* name;
  } kExpected[] = {{SESS_CMD_START_MESSAGE, "1st", "START_MESSAGE"},
                   {SESS_CMD_ADD, "2nd", "ADD"},
                   {SESS_CMD_END_MESSAGE, "3rd", "END_MESSAGE"}};

  const SessCmd* cmd = SESS_queuePeekHead(inCommands);
  for (const auto& expected : kExpected) {
    if (cmd == nullptr) return TYKO_ERR_QUEUE_EMPTY;
    if (cmd->cmdType != expected.type) {
      HUX_TRACE(SESSION, "SESS_processBoot: %s cmd in boot message = %u, expected %s\n", expected.ordinal, cmd->cmdType,
                expected.name);
      return TYKO_ERR_BOOT_BAD_MESSAGE;
    }
    cmd = SESS_queuePeekNext(*cmd);
  }
  return TYKO_ERR_OK;
}

TYKO_Error SESS_verifyBootHdr(const SessCmd& inHeader) {
  return inHeader.msgId == 0 ? TYKO_ERR_OK : SESS_REFUSE_BOOT("BOOT: bad MsgId in SyncHdr\n");
}

// The version text chooses the account root, so the checks need it to agree with the protocol.
void alignVersionText(SESS_Layout inLayout) {
  const bool isDm112 = inLayout == SESS_Layout::kDm112;
  const char* version = isDm112 ? kVersionDm112 : kVersionDm12;
  if (std::string_view(std::exchange(SESS_Context_getVersionPcdata(), version)) != version) {
    HUX_TRACE(SESSION, "SESS_processBoot: updating version to %s\n", isDm112 ? "1.1.2" : "1.2");
  }
}

TYKO_Error executeAdd(SESS_SessionData& ioSession, OwnedCmd inAdd, SESS_Transaction& ioChanges) {
  for (const SessItem& item : inAdd->items) TYKO_TRY(ioChanges.expectAdd(item.targetURI.get()));
  const TYKO_Error result = SESS_Context_getVTable().handleAddCmd(ioSession, std::move(inAdd));
  if (result != TYKO_ERR_OK) HUX_TRACE_ALWAYS("BOOT: ADD command execution failed\n");
  return result;
}

// The id as the Add has stored it.
TYKO_Error closeNewAccount(SESS_Layout inLayout, const char* inAccount) {
  ByteBuffer serverId;
  TYKO_TRY(fetchAccountValue(inAccount, SESS_serverIdLeaf(inLayout), serverId));
  return SESS_closeAccount(inAccount, serverId.view());
}

}  // namespace

TYKO_Error SESS_processPlainBoot(SESS_SessionData& ioSession, const TrgInfo& inInfo) {
  TYKO_TRY(loadMessage(ioSession.instanceId, {inInfo.msg, inInfo.msgLen}));
  TYKO_TRY(decodeMessage(ioSession.instanceId));
  SessQueue& commands = SESS_Context_getQueues().command;
  TYKO_TRY(verifyCommandSequence(commands));
  TYKO_TRY(SESS_verifyBootHdr(*SESS_queueGetHead(commands)));

  BsState& bootstrap = *HUX_Context_getBsState();
  OwnedCmd add = SESS_queueGetHead(commands);
  const SESS_Layout layout = SESS_activeLayout();
  alignVersionText(layout);
  TYKO_TRY(SESS_verifyBootAdd(layout, *add, bootstrap));
  const bool makesAccount = !HUX_TREE_findNode(bootstrap.accountPath.c_str());
  TYKO_TRY(executeAdd(ioSession, std::move(add), bootstrap.changes));
  if (makesAccount) TYKO_TRY(closeNewAccount(layout, bootstrap.accountPath.c_str()));
  TYKO_Config_setDMVersion(layout == SESS_Layout::kDm112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12);
  return TYKO_ERR_OK;
}
