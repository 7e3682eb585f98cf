// The elements of the four vocabularies, with their XML names and WBXML tokens, and the names of the vocabularies.
#pragma once

#include <string_view>

#include "smldef.h"

// Unique across the vocabularies, so an id alone names an element.
enum XltTagID : uint8_t {
  kTagNone = 0,

  // SyncML
  kTagAdd = 1,
  kTagAlert = 2,
  kTagArchive = 3,
  kTagAtomic = 4,
  kTagChal = 6,
  kTagCmd = 7,
  kTagCmdID = 8,
  kTagCmdRef = 9,
  kTagCopy = 10,
  kTagCred = 11,
  kTagData = 12,
  kTagDelete = 13,
  kTagExec = 14,
  kTagFinal = 15,
  kTagGet = 16,
  kTagItem = 17,
  kTagLang = 18,
  kTagLocName = 19,
  kTagLocURI = 20,
  kTagMap = 21,
  kTagMapItem = 22,
  kTagMeta = 23,
  kTagMsgID = 24,
  kTagMsgRef = 25,
  kTagNoResp = 26,
  kTagNoResults = 27,
  kTagPut = 28,
  kTagReplace = 29,
  kTagRespURI = 30,
  kTagResults = 31,
  kTagSearch = 32,
  kTagSequence = 33,
  kTagSessionID = 35,
  kTagSftDel = 36,
  kTagSource = 37,
  kTagSourceRef = 38,
  kTagStatus = 39,
  kTagSync = 40,
  kTagSyncBody = 41,
  kTagSyncHdr = 42,
  kTagSyncML = 43,
  kTagTarget = 45,
  kTagTargetRef = 46,
  kTagVerDTD = 47,
  kTagVerProto = 48,
  kTagNumberOfChanges = 101,
  kTagMoreData = 102,
  kTagCorrelator = 49,

  // MetInf
  kTagMetAnchor = 50,
  kTagMetEMI = 51,
  kTagMetFormat = 52,
  kTagMetFreeID = 53,
  kTagMetFreeMem = 54,
  kTagMetLast = 55,
  kTagMetMark = 56,
  kTagMetMaxMsgSize = 57,
  kTagMetMem = 58,
  kTagMetInf = 59,
  kTagMetNext = 60,
  kTagMetNextNonce = 61,
  kTagMetSharedMem = 62,
  kTagMetSize = 63,
  kTagMetType = 64,
  kTagMetVersion = 65,
  kTagMetMaxObjSize = 103,

  // DevInf
  kTagDevCTCap = 66,
  kTagDevCTType = 67,
  kTagDevDataStore = 68,
  kTagDevDataType = 69,
  kTagDevDevID = 70,
  kTagDevInf = 71,
  kTagDevDevTyp = 72,
  kTagDevDisplayName = 73,
  kTagDevDSMem = 74,
  kTagDevExt = 75,
  kTagDevFwV = 76,
  kTagDevHwV = 77,
  kTagDevMan = 78,
  kTagDevMaxGUIDSize = 79,
  kTagDevMaxID = 80,
  kTagDevMaxMem = 81,
  kTagDevMod = 82,
  kTagDevOEM = 83,
  kTagDevParamName = 84,
  kTagDevPropName = 85,
  kTagDevRx = 86,
  kTagDevRxPref = 87,
  kTagDevSharedMem = 88,
  kTagDevSize = 89,
  kTagDevSourceRef = 90,
  kTagDevSwV = 91,
  kTagDevSyncCap = 92,
  kTagDevSyncType = 93,
  kTagDevTx = 94,
  kTagDevTxPref = 95,
  kTagDevValEnum = 96,
  kTagDevVerCT = 97,
  kTagDevVerDTD = 98,
  kTagDevXNam = 99,
  kTagDevXVal = 100,
  kTagDevUTC = 104,
  kTagDevSupportNumberOfChanges = 105,
  kTagDevSupportLargeObjs = 106,
  kTagDevProperty = 164,

  // TNDS
  kTagTndsAccessType = 107,
  kTagTndsAdd = 108,
  kTagTndsCaseSense = 109,
  kTagTndsCIS = 110,
  kTagTndsCopy = 111,
  kTagTndsCS = 112,
  kTagTndsDDFName = 113,
  kTagTndsDefaultValue = 114,
  kTagTndsDelete = 115,
  kTagTndsDescription = 116,
  kTagTndsDFFormat = 117,
  kTagTndsDFProperties = 118,
  kTagTndsDFTitle = 119,
  kTagTndsDFType = 120,
  kTagTndsDynamic = 121,
  kTagTndsExec = 122,
  kTagTndsGet = 123,
  kTagTndsMIME = 124,
  kTagTndsName = 125,
  kTagTndsOccurrence = 126,
  kTagTndsOne = 127,
  kTagTndsOneOrMore = 128,
  kTagTndsOneOrN = 129,
  kTagTndsPermanent = 130,
  kTagTndsReplace = 131,
  kTagTndsScope = 132,
  kTagTndsZeroOrMore = 133,
  kTagTndsZeroOrN = 134,
  kTagTndsZeroOrOne = 135,
  kTagTndsSyncML = 136,
  kTagTndsMgmtTree = 137,
  kTagTndsMan = 138,
  kTagTndsMod = 139,
  kTagTndsVerDTD = 140,
  kTagTndsNode = 141,
  kTagTndsNodeName = 142,
  kTagTndsTitle = 143,
  kTagTndsPath = 144,
  kTagTndsSize = 145,
  kTagTndsValue = 146,
  kTagTndsRTProperties = 147,
  kTagTndsACL = 148,
  kTagTndsFormat = 149,
  kTagTndsTStamp = 150,
  kTagTndsType = 151,
  kTagTndsVerNo = 152,
  kTagTndsChr = 153,
  kTagTndsNodeFormat = 154,
  kTagTndsNull = 155,
  kTagTndsBin = 156,
  kTagTndsBool = 157,
  kTagTndsB64 = 158,
  kTagTndsInt = 159,
  kTagTndsXml = 160,
  kTagTndsDate = 161,
  kTagTndsTime = 162,
  kTagTndsFloat = 163,
};

// The element's name in XML. Empty for kTagNone.
std::string_view KX_getTagString(XltTagID inTag);

// The element's WBXML token, without the content and attribute bits.
uint8_t KX_getTagByte(XltTagID inTag);

// Whether the element is a leaf, whose text in XML runs to its end tag, even over a '<'.
bool isPcdata(XltTagID inTag);

// SML_EXT_UNKNOWN for kTagNone.
SmlPcdataExtension KX_getExtById(XltTagID inTag);

// kTagNone when the vocabulary has no such element. Case matters.
XltTagID KX_getTagIDByStringAndExt(std::string_view inName, SmlPcdataExtension inVocabulary);
XltTagID KX_getTagIDByByteAndExt(uint8_t inToken, SmlPcdataExtension inVocabulary);

// The vocabulary of an XML namespace, or SML_EXT_UNKNOWN. SyncML is that of DM 1.1.2 or 1.2, in any letter case.
SmlPcdataExtension KX_getExtByName(std::string_view inNamespace);

inline XltTagID KX_getTagIDByStringAndNamespace(std::string_view inName, std::string_view inNamespace) {
  return KX_getTagIDByStringAndExt(inName, KX_getExtByName(inNamespace));
}

// The XML namespace of a vocabulary; empty for an unknown one.
std::string_view KX_getExtName(SmlPcdataExtension inVocabulary, SmlVersion inVersion);

// The WBXML code page that a vocabulary is written on, where SyncML DM puts it. DevInf has page 0 of a document of its
// own; TNDS keeps page 2 in its own document too, which is where readers of the DM DDF look for it.
constexpr uint8_t KX_getCodePage(SmlPcdataExtension inVocabulary) {
  return inVocabulary == SML_EXT_METINF ? 1 : inVocabulary == SML_EXT_TNDS ? 2 : 0;
}

// How one version of SyncML names its documents.
struct XltVersionNames {
  uint32_t publicId;
  std::string_view xmlNamespace;
  std::string_view fpi;
  std::string_view devInfFpi;
};

// A version that is not defined gets the names of 1.2.
const XltVersionNames& KX_getVersionNames(SmlVersion inVersion);

constexpr std::string_view KX_SyncMLTndsFPI = "-//OMA//DTD-DM-DDF 1.2//EN";
