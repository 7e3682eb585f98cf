#include "xlttags.h"

#include <array>
#include <span>

#include "tyko_utl_str.h"

namespace {

// The longest name of the vocabularies.
constexpr size_t kMaxTagName = 22;

struct XltTagEntry {
  XltTagID id;
  uint8_t token;
  tyko::InlineText<kMaxTagName> name;
  bool leaf;
};

constexpr bool kLeaf = true;

constexpr XltTagEntry kSyncMLTags[] = {
    {kTagAdd, 0x05, "Add"},
    {kTagAlert, 0x06, "Alert"},
    {kTagArchive, 0x07, "Archive"},
    {kTagAtomic, 0x08, "Atomic"},
    {kTagChal, 0x09, "Chal"},
    {kTagCmd, 0x0A, "Cmd", kLeaf},
    {kTagCmdID, 0x0B, "CmdID", kLeaf},
    {kTagCmdRef, 0x0C, "CmdRef", kLeaf},
    {kTagCopy, 0x0D, "Copy"},
    {kTagCred, 0x0E, "Cred"},
    {kTagData, 0x0F, "Data", kLeaf},
    {kTagDelete, 0x10, "Delete"},
    {kTagExec, 0x11, "Exec"},
    {kTagFinal, 0x12, "Final"},
    {kTagGet, 0x13, "Get"},
    {kTagItem, 0x14, "Item"},
    {kTagLang, 0x15, "Lang", kLeaf},
    {kTagLocName, 0x16, "LocName", kLeaf},
    {kTagLocURI, 0x17, "LocURI", kLeaf},
    {kTagMap, 0x18, "Map"},
    {kTagMapItem, 0x19, "MapItem"},
    {kTagMeta, 0x1A, "Meta", kLeaf},
    {kTagMsgID, 0x1B, "MsgID", kLeaf},
    {kTagMsgRef, 0x1C, "MsgRef", kLeaf},
    {kTagNoResp, 0x1D, "NoResp"},
    {kTagNoResults, 0x1E, "NoResults"},
    {kTagPut, 0x1F, "Put"},
    {kTagReplace, 0x20, "Replace"},
    {kTagRespURI, 0x21, "RespURI", kLeaf},
    {kTagResults, 0x22, "Results"},
    {kTagSearch, 0x23, "Search"},
    {kTagSequence, 0x24, "Sequence"},
    {kTagSessionID, 0x25, "SessionID", kLeaf},
    {kTagSftDel, 0x26, "SftDel"},
    {kTagSource, 0x27, "Source"},
    {kTagSourceRef, 0x28, "SourceRef", kLeaf},
    {kTagStatus, 0x29, "Status"},
    {kTagSync, 0x2A, "Sync"},
    {kTagSyncBody, 0x2B, "SyncBody"},
    {kTagSyncHdr, 0x2C, "SyncHdr"},
    {kTagSyncML, 0x2D, "SyncML"},
    {kTagTarget, 0x2E, "Target"},
    {kTagTargetRef, 0x2F, "TargetRef", kLeaf},
    {kTagVerDTD, 0x31, "VerDTD", kLeaf},
    {kTagVerProto, 0x32, "VerProto", kLeaf},
    {kTagNumberOfChanges, 0x33, "NumberOfChanges", kLeaf},
    {kTagMoreData, 0x34, "MoreData"},
    {kTagCorrelator, 0x3C, "Correlator", kLeaf},
};

constexpr XltTagEntry kMetInfTags[] = {
    {kTagMetAnchor, 0x05, "Anchor"},
    {kTagMetEMI, 0x06, "EMI", kLeaf},
    {kTagMetFormat, 0x07, "Format", kLeaf},
    {kTagMetFreeID, 0x08, "FreeID", kLeaf},
    {kTagMetFreeMem, 0x09, "FreeMem", kLeaf},
    {kTagMetLast, 0x0A, "Last", kLeaf},
    {kTagMetMark, 0x0B, "Mark", kLeaf},
    {kTagMetMaxMsgSize, 0x0C, "MaxMsgSize", kLeaf},
    {kTagMetMem, 0x0D, "Mem"},
    {kTagMetInf, 0x0E, "MetInf"},
    {kTagMetNext, 0x0F, "Next", kLeaf},
    {kTagMetNextNonce, 0x10, "NextNonce", kLeaf},
    {kTagMetSharedMem, 0x11, "SharedMem"},
    {kTagMetSize, 0x12, "Size", kLeaf},
    {kTagMetType, 0x13, "Type", kLeaf},
    {kTagMetVersion, 0x14, "Version", kLeaf},
    {kTagMetMaxObjSize, 0x15, "MaxObjSize", kLeaf},
};

constexpr XltTagEntry kDevInfTags[] = {
    {kTagDevCTCap, 0x05, "CTCap"},
    {kTagDevCTType, 0x06, "CTType", kLeaf},
    {kTagDevDataStore, 0x07, "DataStore"},
    {kTagDevDataType, 0x08, "DataType", kLeaf},
    {kTagDevDevID, 0x09, "DevID", kLeaf},
    {kTagDevInf, 0x0A, "DevInf"},
    {kTagDevDevTyp, 0x0B, "DevTyp", kLeaf},
    {kTagDevDisplayName, 0x0C, "DisplayName", kLeaf},
    {kTagDevDSMem, 0x0D, "DSMem"},
    {kTagDevExt, 0x0E, "Ext"},
    {kTagDevFwV, 0x0F, "FwV", kLeaf},
    {kTagDevHwV, 0x10, "HwV", kLeaf},
    {kTagDevMan, 0x11, "Man", kLeaf},
    {kTagDevMaxGUIDSize, 0x12, "MaxGUIDSize", kLeaf},
    {kTagDevMaxID, 0x13, "MaxID", kLeaf},
    {kTagDevMaxMem, 0x14, "MaxMem", kLeaf},
    {kTagDevMod, 0x15, "Mod", kLeaf},
    {kTagDevOEM, 0x16, "OEM", kLeaf},
    {kTagDevParamName, 0x17, "ParamName", kLeaf},
    {kTagDevPropName, 0x18, "PropName", kLeaf},
    {kTagDevRx, 0x19, "Rx"},
    {kTagDevRxPref, 0x1A, "Rx-Pref"},
    {kTagDevSharedMem, 0x1B, "SharedMem"},
    {kTagDevSize, 0x1C, "Size", kLeaf},
    {kTagDevSourceRef, 0x1D, "SourceRef", kLeaf},
    {kTagDevSwV, 0x1E, "SwV", kLeaf},
    {kTagDevSyncCap, 0x1F, "SyncCap"},
    {kTagDevSyncType, 0x20, "SyncType", kLeaf},
    {kTagDevTx, 0x21, "Tx"},
    {kTagDevTxPref, 0x22, "Tx-Pref"},
    {kTagDevValEnum, 0x23, "ValEnum", kLeaf},
    {kTagDevVerCT, 0x24, "VerCT", kLeaf},
    {kTagDevVerDTD, 0x25, "VerDTD", kLeaf},
    {kTagDevXNam, 0x26, "XNam", kLeaf},
    {kTagDevXVal, 0x27, "XVal", kLeaf},
    {kTagDevUTC, 0x28, "UTC"},
    {kTagDevSupportNumberOfChanges, 0x29, "SupportNumberOfChanges"},
    {kTagDevSupportLargeObjs, 0x2A, "SupportLargeObjs"},
    {kTagDevProperty, 0x2B, "Property"},
};

// The wrapper SyncML shares its token with Permanent, which is the one that a lookup by token finds.
constexpr XltTagEntry kTndsTags[] = {
    {kTagTndsAccessType, 0x05, "AccessType"},
    {kTagTndsAdd, 0x07, "Add"},
    {kTagTndsCaseSense, 0x0C, "CaseSense"},
    {kTagTndsCIS, 0x0D, "CIS"},
    {kTagTndsCopy, 0x0E, "Copy"},
    {kTagTndsCS, 0x0F, "CS"},
    {kTagTndsDDFName, 0x11, "DDFName"},
    {kTagTndsDefaultValue, 0x12, "DefaultValue"},
    {kTagTndsDelete, 0x13, "Delete"},
    {kTagTndsDescription, 0x14, "Description"},
    {kTagTndsDFFormat, 0x15, "DFFormat"},
    {kTagTndsDFProperties, 0x16, "DFProperties"},
    {kTagTndsDFTitle, 0x17, "DFTitle"},
    {kTagTndsDFType, 0x18, "DFType"},
    {kTagTndsDynamic, 0x19, "Dynamic"},
    {kTagTndsExec, 0x1A, "Exec"},
    {kTagTndsGet, 0x1D, "Get"},
    {kTagTndsMIME, 0x21, "MIME"},
    {kTagTndsName, 0x23, "Name"},
    {kTagTndsOccurrence, 0x28, "Occurrence"},
    {kTagTndsOne, 0x29, "One"},
    {kTagTndsOneOrMore, 0x2A, "OneOrMore"},
    {kTagTndsOneOrN, 0x2B, "OneOrN"},
    {kTagTndsPermanent, 0x2D, "Permanent"},
    {kTagTndsReplace, 0x2E, "Replace"},
    {kTagTndsScope, 0x30, "Scope"},
    {kTagTndsZeroOrMore, 0x3A, "ZeroOrMore"},
    {kTagTndsZeroOrN, 0x3B, "ZeroOrN"},
    {kTagTndsZeroOrOne, 0x3C, "ZeroOrOne"},
    {kTagTndsSyncML, 0x2D, "SyncML"},
    {kTagTndsMgmtTree, 0x20, "MgmtTree"},
    {kTagTndsMan, 0x1F, "Man", kLeaf},
    {kTagTndsMod, 0x22, "Mod", kLeaf},
    {kTagTndsVerDTD, 0x37, "VerDTD", kLeaf},
    {kTagTndsNode, 0x24, "Node"},
    {kTagTndsNodeName, 0x26, "NodeName", kLeaf},
    {kTagTndsTitle, 0x33, "Title", kLeaf},
    {kTagTndsPath, 0x2C, "Path", kLeaf},
    {kTagTndsSize, 0x31, "Size", kLeaf},
    {kTagTndsValue, 0x36, "Value", kLeaf},
    {kTagTndsRTProperties, 0x2F, "RTProperties"},
    {kTagTndsACL, 0x06, "ACL", kLeaf},
    {kTagTndsFormat, 0x1C, "Format"},
    {kTagTndsTStamp, 0x34, "TStamp", kLeaf},
    {kTagTndsType, 0x35, "Type", kLeaf},
    {kTagTndsVerNo, 0x38, "VerNo", kLeaf},
    {kTagTndsChr, 0x0B, "chr"},
    {kTagTndsNodeFormat, 0x25, "node"},
    {kTagTndsNull, 0x27, "null"},
    {kTagTndsBin, 0x09, "bin"},
    {kTagTndsBool, 0x0A, "bool"},
    {kTagTndsB64, 0x08, "b64"},
    {kTagTndsInt, 0x1E, "int"},
    {kTagTndsXml, 0x39, "xml"},
    {kTagTndsDate, 0x10, "date"},
    {kTagTndsTime, 0x32, "time"},
    {kTagTndsFloat, 0x1B, "float"},
};

struct XltDtdEntry {
  std::span<const XltTagEntry> tags;
  std::string_view xmlNamespace;
};

// By SmlPcdataExtension. SyncML's namespace goes on with its version.
constexpr XltDtdEntry kVocabularies[] = {
    {kSyncMLTags, "SYNCML:SYNCML"},
    {kMetInfTags, "syncml:metinf"},
    {kDevInfTags, "syncml:devinf"},
    {kTndsTags, "syncml:dmddf1.2"},
};
constexpr size_t kVocabularyCount = std::size(kVocabularies);

constexpr XltVersionNames kVersions[] = {
    {0x0FD1, "SYNCML:SYNCML1.0", "-//SYNCML//DTD SyncML 1.0//EN", "-//SYNCML//DTD DevInf 1.0//EN"},
    {0x0FD3, "SYNCML:SYNCML1.1", "-//SYNCML//DTD SyncML 1.1//EN", "-//SYNCML//DTD DevInf 1.1//EN"},
    {0x1201, "SYNCML:SYNCML1.2", "-//SYNCML//DTD SyncML 1.2//EN", "-//SYNCML//DTD DevInf 1.2//EN"},
};

constexpr size_t kTagCount = kTagDevProperty + 1;
constexpr size_t kTokenCount = 64;
constexpr size_t kNameSlots = 128;  // more than twice the largest vocabulary, so probes are short and end

constexpr size_t hashOf(std::string_view inName) {
  const size_t first = static_cast<uint8_t>(inName.front());
  const size_t last = static_cast<uint8_t>(inName.back());
  return (first * 7 + last * 3 + inName.size() * 17) % kNameSlots;
}

// Every lookup, computed from the tables above by the compiler.
struct Index {
  struct Place {
    uint8_t vocabulary = SML_EXT_UNKNOWN;
    uint8_t row = 0;
  };
  std::array<Place, kTagCount> byId{};
  XltTagID byToken[kVocabularyCount][kTokenCount]{};
  XltTagID byName[kVocabularyCount][kNameSlots]{};
};

constexpr Index makeIndex() {
  Index index;
  for (size_t vocabulary = 0; vocabulary < kVocabularyCount; ++vocabulary) {
    uint8_t row = 0;
    for (const XltTagEntry& tag : kVocabularies[vocabulary].tags) {
      index.byId[tag.id] = {static_cast<uint8_t>(vocabulary), row++};
      if (index.byToken[vocabulary][tag.token] == kTagNone) index.byToken[vocabulary][tag.token] = tag.id;
      size_t slot = hashOf(tag.name);
      while (index.byName[vocabulary][slot] != kTagNone) slot = (slot + 1) % kNameSlots;
      index.byName[vocabulary][slot] = tag.id;
    }
  }
  return index;
}

constexpr Index kIndex = makeIndex();
constexpr XltTagEntry kNoTag{};

const XltTagEntry& entryOf(XltTagID inTag) {
  const Index::Place place = kIndex.byId[inTag];
  return place.vocabulary < kVocabularyCount ? kVocabularies[place.vocabulary].tags[place.row] : kNoTag;
}

}  // namespace

std::string_view KX_getTagString(XltTagID inTag) { return entryOf(inTag).name; }

uint8_t KX_getTagByte(XltTagID inTag) { return entryOf(inTag).token; }

bool isPcdata(XltTagID inTag) { return entryOf(inTag).leaf; }

SmlPcdataExtension KX_getExtById(XltTagID inTag) {
  return static_cast<SmlPcdataExtension>(kIndex.byId[inTag].vocabulary);
}

XltTagID KX_getTagIDByStringAndExt(std::string_view inName, SmlPcdataExtension inVocabulary) {
  if (inName.empty() || inVocabulary >= kVocabularyCount) return kTagNone;
  for (size_t slot = hashOf(inName);; slot = (slot + 1) % kNameSlots) {
    const XltTagID tag = kIndex.byName[inVocabulary][slot];
    if (tag == kTagNone || KX_getTagString(tag) == inName) return tag;
  }
}

XltTagID KX_getTagIDByByteAndExt(uint8_t inToken, SmlPcdataExtension inVocabulary) {
  return inVocabulary < kVocabularyCount && inToken < kTokenCount ? kIndex.byToken[inVocabulary][inToken] : kTagNone;
}

SmlPcdataExtension KX_getExtByName(std::string_view inNamespace) {
  // Every other name, a SyncML version that DM does not speak among them, names elements that are not ours.
  for (const SmlVersion version : {SML_VERSION_1_1, SML_VERSION_1_2}) {
    if (tyko::equalsIgnoreCase(inNamespace, KX_getVersionNames(version).xmlNamespace)) return SML_EXT_SYNCML;
  }
  for (const SmlPcdataExtension vocabulary : {SML_EXT_METINF, SML_EXT_DEVINF, SML_EXT_TNDS}) {
    if (inNamespace == kVocabularies[vocabulary].xmlNamespace) return vocabulary;
  }
  return SML_EXT_UNKNOWN;
}

std::string_view KX_getExtName(SmlPcdataExtension inVocabulary, SmlVersion inVersion) {
  if (inVocabulary == SML_EXT_SYNCML) return KX_getVersionNames(inVersion).xmlNamespace;
  return inVocabulary < kVocabularyCount ? kVocabularies[inVocabulary].xmlNamespace : std::string_view();
}

const XltVersionNames& KX_getVersionNames(SmlVersion inVersion) {
  const bool defined = inVersion >= SML_VERSION_1_0 && inVersion <= SML_VERSION_1_2;
  return kVersions[(defined ? inVersion : SML_VERSION_1_2) - SML_VERSION_1_0];
}
