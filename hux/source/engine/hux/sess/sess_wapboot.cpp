#include "sess_wapboot.h"

#include "hux_bootstrap.h"
#include "hux_context.h"
#include "sess_account.h"
#include "sess_auth.h"
#include "sess_context.h"
#include "sess_layout.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_bootstrap.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_str.h"
#include "tyko_utl_utf8.h"
#include "wbxml_omacp.h"

using tyko::ByteBuffer;
using tyko::orNoMemory;

namespace {

constexpr std::string_view kW7Prefix = "APPLICATION[w7]/";
constexpr std::string_view kNewAccountPrefix = "BootAcc_";
constexpr size_t kMaxParameterPathLength = 255;

// The longest type and key of the rows below.
constexpr size_t kMaxKeywordType = 11;
constexpr size_t kMaxKeywordKey = 12;

// From its key parameter on, a characteristic's part of a path carries that value: "APPAUTH[CLIENT]/".
struct SESS_Keyword {
  tyko::InlineText<kMaxKeywordType> type;
  tyko::InlineText<kMaxKeywordKey> key;
  bool isReported = false;
};

constexpr SESS_Keyword kKeywords[] = {
    {"APPLICATION", "APPID", true}, {"APPADDR", "PORT/PORTNBR"}, {"APPAUTH", "AAUTHLEVEL"}, {"NAPDEF", "NAPID"},
    {"PXLOGICAL", "PROXY-ID"},
};

enum Role : uint8_t {
  kOptional,
  kSecret,      // required
  kNonce,       // required, and binary
  kProviderId,  // required
  kAddress,     // one of these rows is required
  kPort,
  kServerName,  // serves as the server id of the DM 1.1.2 account
  kAuthPref,
  kLevelOfAppSrv,  // the two levels are keys, so the document never fills their rows
  kLevelOfClient,
};

// The longest parameter, DM 1.2 leaf and DM 1.1.2 leaf of the rows below.
constexpr size_t kMaxMappedParameter = 28;
constexpr size_t kMaxDm12Leaf = 32;
constexpr size_t kMaxDm112Leaf = 11;

// A parameter of the w7 application, and the leaves that it becomes below the account: an empty DM 1.1.2 leaf means
// that the layout has none.
struct SESS_NodeMap {
  tyko::InlineText<kMaxMappedParameter> parameter;
  Role role;
  tyko::InlineText<kMaxDm12Leaf> dm12Leaf;
  tyko::InlineText<kMaxDm112Leaf> dm112Leaf;
};

constexpr SESS_NodeMap kNodeMap[] = {
    {"ADDR", kAddress, "AppAddr/APPSRV/Addr", "Addr"},
    {"APPADDR/ADDR", kAddress, "AppAddr/APPSRV/Addr", "Addr"},
    {"APPADDR[APPSRV]/ADDR", kAddress, "AppAddr/APPSRV/Addr", "Addr"},
    {"PORT/PORTNBR", kPort, "AppAddr/APPSRV/Port/Port/PortNbr", "PortNbr"},
    {"APPADDR[APPSRV]/PORT/PORTNBR", kPort, "AppAddr/APPSRV/Port/Port/PortNbr", "PortNbr"},
    {"APPADDR/PORT/PORTNBR", kPort, "AppAddr/APPSRV/Port/Port/PortNbr", "PortNbr"},
    {"APPID", kOptional, "AppID"},
    {"PROVIDER-ID", kProviderId, "ServerID"},
    {"NAME", kOptional, "Name", "Name"},
    {"TO-PROXY", kOptional, "ToProxy"},
    {"TO-NAPID", kOptional, "ToNapID"},
    {"APPAUTH[APPSRV]/AAUTHSECRET", kSecret, "AppAuth/APPSRV/AAuthSecret", "ServerPW"},
    {"APPAUTH[APPSRV]/AAUTHDATA", kNonce, "AppAuth/APPSRV/AAuthData", "ServerNonce"},
    {"APPAUTH[APPSRV]/AAUTHNAME", kServerName, "AppAuth/APPSRV/AAuthName", "ServerId"},
    {"APPAUTH[APPSRV]/AAUTHTYPE", kOptional, "AppAuth/APPSRV/AAuthType"},
    {"APPAUTH[APPSRV]/AAUTHLEVEL", kLevelOfAppSrv, "AppAuth/APPSRV/AAuthLevel"},
    {"APPAUTH[CLIENT]/AAUTHSECRET", kSecret, "AppAuth/CLIENT/AAuthSecret", "ClientPW"},
    {"APPAUTH[CLIENT]/AAUTHDATA", kNonce, "AppAuth/CLIENT/AAuthData", "ClientNonce"},
    {"APPAUTH[CLIENT]/AAUTHNAME", kOptional, "AppAuth/CLIENT/AAuthName", "UserName"},
    {"APPAUTH[CLIENT]/AAUTHTYPE", kAuthPref, "AppAuth/CLIENT/AAuthType", "AuthPref"},
    {"APPAUTH[CLIENT]/AAUTHLEVEL", kLevelOfClient, "AppAuth/CLIENT/AAuthLevel"},
};

// The value of each row: null when it is absent, else a text of the decoded document.
class W7Application {
 public:
  const char*& operator[](const SESS_NodeMap& inRow) { return values_[&inRow - kNodeMap]; }
  const char* operator[](const SESS_NodeMap& inRow) const { return values_[&inRow - kNodeMap]; }

  // Of the last row in that role that has one.
  const char* valueOf(Role inRole) const {
    const char* value = nullptr;
    for (const SESS_NodeMap& row : kNodeMap) {
      if (row.role == inRole && (*this)[row] != nullptr) value = (*this)[row];
    }
    return value;
  }

 private:
  const char* values_[std::size(kNodeMap)] = {};
};

// --- From the document to the parameters of its last w7 application. ---

// The texts go to the host's observer and into the tree, from which a later answer in XML must carry them.
bool isAllText(const WBXML_Characteristic& inNode) {
  if (inNode.type && !tyko::isXmlText(inNode.type.get())) return false;
  for (const WBXML_Parm& parm : inNode.parms) {
    if (!tyko::isXmlText(parm.name.get()) || !tyko::isXmlText(parm.value.get())) return false;
  }
  return std::ranges::all_of(inNode.children, isAllText);
}

struct Mapping {
  W7Application application;
  const WBXML_Characteristic* applicationNode = nullptr;  // the top-level characteristic that the values come from
  const WBXML_Characteristic* topLevelNode = nullptr;     // the one being read
  ByteBuffer path;
};

void tellObserver(const char* inPath, const char* inValue, bool inIsW7) {
  if (const TYKO_CPObserver observer = SESS_Context_getCPObserver()) observer(inPath, inValue, inIsW7);
}

// Replaces what follows the path's first `inKept` characters.
TYKO_Error extendPath(ByteBuffer& ioPath, size_t inKept, std::initializer_list<std::string_view> inPieces) {
  ioPath.truncate(inKept);
  TYKO_TRY(orNoMemory(ioPath.appendAll(inPieces)));
  return ioPath.size() > kMaxParameterPathLength ? TYKO_ERR_BUFFER_OVERFLOW : TYKO_ERR_OK;
}

void mapParameter(Mapping& ioMapping, const char* inValue) {
  const char* path = ioMapping.path.c_str();
  HUX_TRACE(SESSION, "%s\n", path);  // never the value: any parameter may be a secret
  tyko::ByteReader parameter(ioMapping.path.view());
  if (!parameter.consume(kW7Prefix)) return tellObserver(path, inValue, false);

  // Applications do not merge, or one server's secrets could go to another's address.
  if (ioMapping.applicationNode != ioMapping.topLevelNode) ioMapping.application = {};
  ioMapping.applicationNode = ioMapping.topLevelNode;
  for (const SESS_NodeMap& row : kNodeMap) {
    if (parameter.restText() != row.parameter) continue;
    ioMapping.application[row] = inValue;
    return tellObserver(path, inValue, true);
  }
  HUX_TRACE(SESSION, "Warning: w7 param %s ignored\n", path);
}

const SESS_Keyword* findKeyword(std::string_view inType, std::string_view inParameter) {
  for (const SESS_Keyword& keyword : kKeywords) {
    if (keyword.type == inType && keyword.key == inParameter) return &keyword;
  }
  return nullptr;
}

// `inParentEnd` is the length of the parent's path. The decoder has bounded the depth.
TYKO_Error SESS_mapBootData(Mapping& ioMapping, const WBXML_Characteristic& inNode, size_t inParentEnd) {
  ByteBuffer& path = ioMapping.path;
  const char* type = inNode.type.get();
  TYKO_TRY(extendPath(path, inParentEnd, {type, "/"}));
  size_t end = path.size();
  for (const WBXML_Parm& parm : inNode.parms) {
    if (const SESS_Keyword* keyword = findKeyword(type, parm.name.get())) {
      TYKO_TRY(extendPath(path, inParentEnd, {type, "[", parm.value.get(), "]/"}));
      end = path.size();
      if (!keyword->isReported) continue;
    }
    TYKO_TRY(extendPath(path, end, {parm.name.get()}));
    mapParameter(ioMapping, parm.value.get());
  }
  for (const WBXML_Characteristic& child : inNode.children) TYKO_TRY(SESS_mapBootData(ioMapping, child, end));
  return TYKO_ERR_OK;
}

TYKO_Error mapDocument(const WBXML_Characteristic& inRoot, Mapping& outMapping) {
  for (const WBXML_Characteristic& node : inRoot.children) {
    outMapping.topLevelNode = &node;
    TYKO_TRY(SESS_mapBootData(outMapping, node, 0));
  }
  tellObserver(nullptr, nullptr, false);
  return TYKO_ERR_OK;
}

// --- Where the accounts go. ---

struct Provisioning {
  const W7Application& application;
  BsState& bootstrap;
  SESS_Layout active;
  bool wantsBothLayouts;
  tyko::OwnedText replacedName;
  tyko::OwnedText replacedPaths[2];

  const char* serverId() const { return application.valueOf(kProviderId); }

  // The one that the layout's account gets, or null.
  const char* serverIdIn(SESS_Layout inLayout) const {
    return inLayout == SESS_Layout::kDm112 ? application.valueOf(kServerName) : serverId();
  }

  tyko::OwnedText& replaced(SESS_Layout inLayout) { return replacedPaths[static_cast<size_t>(inLayout)]; }
};

// Two accounts of one name do not fit below a root that both versions share.
bool wantsBothLayouts() {
  if (TREE_relativePath(HUX_Context_getAccRoot()) == TREE_relativePath(TYKO_DM_112_ACCOUNT_ROOT)) return false;
  return TYKO_Config_isDmAccountsLocked() || !TYKO_Config_getDMVersionExclusive();
}

TYKO_Error verifyParameters(const W7Application& inApplication) {
  TYKO_Error result = TYKO_ERR_OK;
  if (inApplication.valueOf(kAddress) == nullptr) {
    result = SESS_REFUSE_BOOT("BOOT: missing w7 parameter '%s' or '%s'\n", kNodeMap[0].parameter.c_str(),
                              kNodeMap[1].parameter.c_str());
  }
  for (const SESS_NodeMap& row : kNodeMap) {
    if (inApplication[row] == nullptr && (row.role == kSecret || row.role == kNonce || row.role == kProviderId)) {
      result = SESS_REFUSE_BOOT("BOOT: missing w7 parameter '%s'\n", row.parameter.c_str());
    }
  }
  TYKO_TRY(result);
  // It names the new account too.
  const char* providerId = inApplication.valueOf(kProviderId);
  return SESS_isValidServerId(providerId) && SESS_isValidAccountName(providerId)
             ? TYKO_ERR_OK
             : SESS_REFUSE_BOOT("BOOT: illegal PROVIDER-ID\n");
}

TYKO_Error delDmAcc(Provisioning& ioProvisioning, SESS_Layout inLayout, tyko::OwnedText inAccount) {
  HUX_TRACE_ALWAYS("BOOT: Deleting existing account %s\n", inAccount.get());
  if (!ioProvisioning.bootstrap.changes.removeAccount(inAccount.get())) {
    return SESS_REFUSE_BOOT("BOOT: error deleting the existing account\n");
  }
  ioProvisioning.replaced(inLayout) = std::move(inAccount);
  return TYKO_ERR_OK;
}

// Removes the layout's account of the same server, when there is one and it may be replaced.
TYKO_Error checkDmAcc(Provisioning& ioProvisioning, SESS_Layout inLayout) {
  const char* root = SESS_accountRoot(inLayout);
  const char* leaf = SESS_serverIdLeaf(inLayout);
  tyko::OwnedText account;
  const TYKO_Error lookup = SESS_findAccount(inLayout, ioProvisioning.serverId(), account);
  if (lookup == TYKO_ERR_NODE_MISSING) {
    if (!TYKO_Config_getDMAccSingle()) return TYKO_ERR_OK;
    HUX_TRACE_ALWAYS("BOOT: %s is different in a single account configuration\n", leaf);
    return TYKO_ERR_BOOT_SINGLE_ACCOUNT;
  }
  if (isUnreadable(lookup)) return SESS_REFUSE_BOOT("BOOT: error retrieving the %s under root %s\n", leaf, root);
  TYKO_TRY(lookup);

  const char* name = TMAN_nodeName(account.get());
  HUX_TRACE_ALWAYS("BOOT: found %s '%s', root '%s', account name '%s'\n", leaf, ioProvisioning.serverId(), root, name);
  if (!TYKO_Config_getAllowBootstrapOverwriteAccount()) {
    return SESS_REFUSE_BOOT("BOOT: %s already exists under root '%s' in account '%s'\n", leaf, root, name);
  }
  // Single accounts are their roots, whose names need not agree.
  const char* known = ioProvisioning.replacedName.get();
  if (known != nullptr && std::string_view(known) != name && !TYKO_Config_getDMAccSingle()) {
    return SESS_REFUSE_BOOT("BOOT: serverId exists under different account names '%s' and '%s'\n", known, name);
  }
  TYKO_TRY(orNoMemory(tyko::assignText(ioProvisioning.replacedName, name)));
  return delDmAcc(ioProvisioning, inLayout, std::move(account));
}

TYKO_Error genDmAccURI(Provisioning& ioProvisioning, SESS_Layout inLayout, ByteBuffer& outPath) {
  const char* root = SESS_accountRoot(inLayout);
  outPath.clear();
  if (const char* replaced = ioProvisioning.replaced(inLayout).get()) return orNoMemory(outPath.assign(replaced));
  if (TYKO_Config_getDMAccSingle()) return orNoMemory(outPath.assign(root));
  if (const char* name = ioProvisioning.replacedName.get()) return orNoMemory(outPath.appendAll({root, "/", name}));
  return orNoMemory(outPath.appendAll({root, "/", kNewAccountPrefix, ioProvisioning.serverId()}));
}

// The server id of a DM 1.1.2 account is the server's AAUTHNAME, so the search for PROVIDER-ID can miss the account
// that an earlier document of this server made. It is known by having the same path and that same server id.
TYKO_Error removeEarlierDm112Account(Provisioning& ioProvisioning) {
  if (!TYKO_Config_getAllowBootstrapOverwriteAccount() || ioProvisioning.replaced(SESS_Layout::kDm112))
    return TYKO_ERR_OK;
  ByteBuffer path;
  ByteBuffer serverId;
  TYKO_TRY(genDmAccURI(ioProvisioning, SESS_Layout::kDm112, path));
  if (!HUX_TREE_findNode(path.c_str())) return TYKO_ERR_OK;
  const TYKO_Error result = fetchAccountValue(path.c_str(), SESS_serverIdLeaf(SESS_Layout::kDm112), serverId);
  if (result != TYKO_ERR_NODE_MISSING) TYKO_TRY(result);
  if (serverId.empty() && TYKO_Config_getDMAccSingle()) return TYKO_ERR_OK;  // a root that is no account
  if (serverId.view() != tyko::orEmpty(ioProvisioning.serverIdIn(SESS_Layout::kDm112))) return TYKO_ERR_OK;
  return delDmAcc(ioProvisioning, SESS_Layout::kDm112, path.release());
}

// Whether a DM 1.1.2 account is made, whose server id is the server's AAUTHNAME. Without one, an account beside the
// active DM 1.2 account is left out, since every session of it would fail.
bool makesDm112Account(const Provisioning& inProvisioning) {
  if (inProvisioning.active == SESS_Layout::kDm112) return true;
  return inProvisioning.wantsBothLayouts && inProvisioning.serverIdIn(SESS_Layout::kDm112) != nullptr;
}

TYKO_Error verifyDm112ServerId(const Provisioning& inProvisioning) {
  if (!makesDm112Account(inProvisioning)) return TYKO_ERR_OK;
  const char* serverId = inProvisioning.serverIdIn(SESS_Layout::kDm112);
  if (serverId == nullptr) return SESS_REFUSE_BOOT("BOOT: missing w7 parameter 'APPAUTH[APPSRV]/AAUTHNAME'\n");
  return SESS_isValidServerId(serverId) ? TYKO_ERR_OK : SESS_REFUSE_BOOT("BOOT: illegal serverId\n");
}

TYKO_Error SESS_verifyBootData(Provisioning& ioProvisioning) {
  TYKO_TRY(verifyParameters(ioProvisioning.application));
  TYKO_TRY(verifyDm112ServerId(ioProvisioning));
  TYKO_TRY(checkDmAcc(ioProvisioning, ioProvisioning.active));
  if (const char* serverId = ioProvisioning.serverIdIn(ioProvisioning.active)) {
    TYKO_TRY(SESS_verifyServerIdIsFree(ioProvisioning.active, serverId));
    TYKO_TRY(SESS_verifyCounterpartIsFree(ioProvisioning.active, serverId));
  }
  // The inactive layout has no say: its check only removes an account that may be replaced, by one that is made.
  if (ioProvisioning.wantsBothLayouts && makesDm112Account(ioProvisioning) &&
      checkDmAcc(ioProvisioning, SESS_otherLayout(ioProvisioning.active)) == TYKO_ERR_NO_MEMORY) {
    return TYKO_ERR_NO_MEMORY;
  }
  return makesDm112Account(ioProvisioning) ? removeEarlierDm112Account(ioProvisioning) : TYKO_ERR_OK;
}

// --- Creating them. ---

// Null when the row gives no leaf.
const char* leafValue(const W7Application& inApplication, const SESS_NodeMap& inRow, SESS_Layout inLayout) {
  const char* value = inApplication[inRow];
  if (inLayout == SESS_Layout::kDm12) {
    if (value != nullptr || (inRow.role != kLevelOfAppSrv && inRow.role != kLevelOfClient)) return value;
    // APPSRV holds what the client shows to the server, unless the configuration swaps the two.
    return (inRow.role == kLevelOfAppSrv) != (TYKO_Config_getSwapCpPeers() != 0) ? kClientLevel : kServerLevel;
  }
  if (value == nullptr || inRow.dm112Leaf.view().empty()) return nullptr;
  if (inRow.role == kAuthPref) return SESS_convertAuthString(value, inLayout);
  return value[0] == '\0' && (inRow.role == kAddress || inRow.role == kPort) ? nullptr : value;
}

TYKO_Error addAccountLeaf(BsState& ioBootstrap, std::string_view inLeaf, const char* inFormat, const char* inValue) {
  const std::string_view account = ioBootstrap.accountPath.view();
  if (account.size() + 1 + inLeaf.size() > kMaxAccountPathLength) return TYKO_ERR_BUFFER_OVERFLOW;
  HUX_TRACE(SESSION, "Adding leaf '%s/%s'\n", account.data(), inLeaf.data());
  const TYKO_Error result = ioBootstrap.changes.addLeaf(account, inLeaf, inFormat, inValue);
  if (result != TYKO_ERR_OK) HUX_TRACE(SESSION, "Error adding leaf '%s/%s'\n", account.data(), inLeaf.data());
  return result;
}

TYKO_Error addAddrType(Provisioning& ioProvisioning, const char* inLeaf) {
  const char* hostText = nullptr;
  TYKO_TRY(HUX_TRG_getAddrType(ioProvisioning.application.valueOf(kAddress), &hostText));
  if (hostText == nullptr) {
    HUX_TRACE(SESSION, "Cant add node AddrType: no data from HUX_TRG_getAddrType \n");
    return TYKO_ERR_OK;
  }
  const tyko::OwnedText type = tyko::copyText(hostText);
  return type ? addAccountLeaf(ioProvisioning.bootstrap, inLeaf, nullptr, type.get()) : TYKO_ERR_NO_MEMORY;
}

// Creates the layout's account, and leaves its path in the bootstrap record.
TYKO_Error SESS_addBootData(Provisioning& ioProvisioning, SESS_Layout inLayout) {
  BsState& bootstrap = ioProvisioning.bootstrap;
  if (tyko::isNullOrEmpty(SESS_accountRoot(inLayout))) {
    HUX_TRACE(SESSION, "DM Account root is not defined\n");
    return TYKO_ERR_INVALID_CALL;
  }
  TYKO_TRY(genDmAccURI(ioProvisioning, inLayout, bootstrap.accountPath));
  if (const TYKO_Error result = bootstrap.changes.addInterior(bootstrap.accountPath.c_str()); result != TYKO_ERR_OK) {
    HUX_TRACE_ALWAYS("BOOT: unable to create DM account node\n");
    return result;
  }
  const bool isDm112 = inLayout == SESS_Layout::kDm112;
  for (const SESS_NodeMap& row : kNodeMap) {
    if (const char* value = leafValue(ioProvisioning.application, row, inLayout)) {
      TYKO_TRY(addAccountLeaf(bootstrap, isDm112 ? row.dm112Leaf.view() : row.dm12Leaf.view(),
                              row.role == kNonce ? kNonceFormat : nullptr, value));
    }
  }
  TYKO_TRY(addAddrType(ioProvisioning, isDm112 ? "AddrType" : "AppAddr/APPSRV/AddrType"));
  return SESS_closeAccount(bootstrap.accountPath.c_str(), tyko::orEmpty(ioProvisioning.serverIdIn(inLayout)));
}

// It is left out where it would take the place of an account that was not replaced, or an id that an account of either
// layout holds: that account would be hidden from the lookups, or its server's rights shared. A DM 1.1.2 account is
// left out, too, where the document gives it no server id.
TYKO_Error addInactiveAccount(Provisioning& ioProvisioning) {
  const SESS_Layout layout = SESS_otherLayout(ioProvisioning.active);
  if (layout == SESS_Layout::kDm112 && !makesDm112Account(ioProvisioning)) return TYKO_ERR_OK;
  if (TYKO_Config_getDMAccSingle() && !ioProvisioning.replaced(layout) && HUX_TREE_findNode(SESS_accountRoot(layout))) {
    return TYKO_ERR_OK;
  }
  if (const char* serverId = ioProvisioning.serverIdIn(layout)) {
    for (const SESS_Layout holder : {layout, ioProvisioning.active}) {
      const TYKO_Error result = SESS_verifyServerIdIsFree(holder, serverId);
      if (result != TYKO_ERR_OK) return result == TYKO_ERR_NO_MEMORY ? result : TYKO_ERR_OK;
    }
  }
  return SESS_addBootData(ioProvisioning, layout);
}

TYKO_Error addAccounts(Provisioning& ioProvisioning) {
  if (ioProvisioning.wantsBothLayouts) {
    HUX_TRACE_ALWAYS("BOOT: not exclusive or \"update inactive\" adding not only the active account \n");
    TYKO_TRY(addInactiveAccount(ioProvisioning));
  } else {
    HUX_TRACE_ALWAYS("BOOT: exclusive and not \"update inactive\" adding only the active account \n");
  }
  return SESS_addBootData(ioProvisioning, ioProvisioning.active);
}

TYKO_Error explainFailure(TYKO_Error inResult, const char* inLine) {
  if (inResult != TYKO_ERR_OK) HUX_TRACE_ALWAYS("%s", inLine);
  return inResult;
}

}  // namespace

TYKO_Error SESS_processWAPBoot(SESS_SessionData&, const TrgInfo& inInfo) {
  WBXML_Characteristic document;
  Mapping mapping;
  TYKO_TRY(explainFailure(WBXML_decodeOMACPMessage({inInfo.msg, inInfo.msgLen}, document),
                          "BOOT: failed to parse WAP Profile message\n"));
  if (!isAllText(document)) return SESS_REFUSE_BOOT("BOOT: a value of the WAP Profile message is no text\n");
  TYKO_TRY(explainFailure(mapDocument(document, mapping), "BOOT: failed to map bootstrap data\n"));
  if (mapping.applicationNode == nullptr) {
    return explainFailure(TYKO_ERR_BOOT_NO_DM_APPLICATION, "UnHandled CP Message BOOT: APPID is not W7\n");
  }
  Provisioning provisioning{
      mapping.application, *HUX_Context_getBsState(), SESS_activeLayout(), wantsBothLayouts(), {}, {}};
  TYKO_TRY(explainFailure(SESS_verifyBootData(provisioning), "BOOT: WAP bootstrap verification failed\n"));
  return explainFailure(addAccounts(provisioning), "BOOT: failed to add boot account\n");
}
