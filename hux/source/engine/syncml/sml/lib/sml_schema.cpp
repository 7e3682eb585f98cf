#include "sml_schema.h"

#include <algorithm>
#include <utility>

namespace tyko {
namespace {

using enum SmlType;
using enum SmlField::Rule;
using enum SmlSchema::WhenEmpty;

constexpr uint16_t kRequired = kMade | kNeededToRead | kNeededToWrite;
constexpr uint16_t kRequiredOfUs = kMade | kNeededToWrite;
constexpr uint16_t kWrittenInDeleteOnly = kNotWrittenInAddOrCopy | kNotWrittenInReplace;
constexpr uint16_t kInMemoryOnly = kNotRead | kNotWritten;

constexpr SmlField part(XltTagID inTag, SmlType inType, uint8_t inOffset, uint16_t inRules = 0) {
  return {inTag, SmlField::kSingle, inType, inOffset, inRules, 0};
}

constexpr SmlField value(XltTagID inTag, uint8_t inOffset, uint16_t inRules = 0) {
  return part(inTag, kPcdata, inOffset, inRules);
}

constexpr SmlField list(XltTagID inTag, SmlType inType, uint8_t inOffset, uint16_t inRules = 0) {
  return {inTag, SmlField::kList, inType, inOffset, inRules, 0};
}

constexpr SmlField flag(XltTagID inTag, uint16_t inFlag, uint8_t inOffset, uint16_t inRules = 0) {
  return {inTag, SmlField::kFlag, kUnknown, inOffset, inRules, inFlag};
}

constexpr SmlField kSourceFields[] = {
    value(kTagLocURI, offsetof(SmlSource, LocURI), kRequired),
    value(kTagLocName, offsetof(SmlSource, LocName)),
};

constexpr SmlField kCredFields[] = {
    value(kTagMeta, offsetof(SmlCred, Meta)),
    value(kTagData, offsetof(SmlCred, Data), kRequired),
};

constexpr SmlField kChalFields[] = {
    value(kTagMeta, offsetof(SmlChal, Meta), kRequired),
};

constexpr SmlField kItemFields[] = {
    part(kTagTarget, kSource, offsetof(SmlItem, Target)),
    part(kTagSource, kSource, offsetof(SmlItem, Source)),
    value(kTagMeta, offsetof(SmlItem, Meta)),
    value(kTagData, offsetof(SmlItem, Data)),
    flag(kTagMoreData, SML_FLAG_MOREDATA, offsetof(SmlItem, flags)),
};

constexpr SmlField kMapItemFields[] = {
    part(kTagTarget, kSource, offsetof(SmlMapItem, Target), kRequired),
    part(kTagSource, kSource, offsetof(SmlMapItem, Source), kRequired),
};

constexpr SmlField kSyncHdrFields[] = {
    value(kTagVerDTD, offsetof(SmlSyncHdr, VerDTD), kRequired),
    value(kTagVerProto, offsetof(SmlSyncHdr, VerProto), kRequired),
    value(kTagSessionID, offsetof(SmlSyncHdr, SessionID), kRequired),
    value(kTagMsgID, offsetof(SmlSyncHdr, MsgID), kRequired),
    part(kTagTarget, kSource, offsetof(SmlSyncHdr, Target), kRequired),
    part(kTagSource, kSource, offsetof(SmlSyncHdr, Source), kRequired),
    value(kTagRespURI, offsetof(SmlSyncHdr, RespURI)),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlSyncHdr, flags)),
    part(kTagCred, kCred, offsetof(SmlSyncHdr, Cred)),
    value(kTagMeta, offsetof(SmlSyncHdr, Meta)),
};

constexpr SmlField kSyncFields[] = {
    value(kTagCmdID, offsetof(SmlSync, CmdID), kRequiredOfUs),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlSync, flags)),
    part(kTagCred, kCred, offsetof(SmlSync, Cred)),
    part(kTagTarget, kSource, offsetof(SmlSync, Target)),
    part(kTagSource, kSource, offsetof(SmlSync, Source)),
    value(kTagMeta, offsetof(SmlSync, Meta)),
    value(kTagNumberOfChanges, offsetof(SmlSync, NumberOfChanges)),
};

constexpr SmlField kAtomicFields[] = {
    value(kTagCmdID, offsetof(SmlAtomic, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlAtomic, flags)),
    value(kTagMeta, offsetof(SmlAtomic, Meta)),
};

constexpr SmlField kGenericFields[] = {
    value(kTagCmdID, offsetof(SmlGenericCmd, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlGenericCmd, flags), kNotWrittenInAddOrCopy),
    flag(kTagArchive, SML_FLAG_ARCHIVE, offsetof(SmlGenericCmd, flags), kWrittenInDeleteOnly),
    flag(kTagSftDel, SML_FLAG_SFTDEL, offsetof(SmlGenericCmd, flags), kWrittenInDeleteOnly),
    part(kTagCred, kCred, offsetof(SmlGenericCmd, Cred), kNotWrittenInAddOrCopy),
    value(kTagMeta, offsetof(SmlGenericCmd, Meta)),
    list(kTagItem, kItem, offsetof(SmlGenericCmd, items), kRequired),
};

constexpr SmlField kAlertFields[] = {
    value(kTagCmdID, offsetof(SmlAlert, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlAlert, flags)),
    part(kTagCred, kCred, offsetof(SmlAlert, Cred)),
    value(kTagData, offsetof(SmlAlert, Data)),
    value(kTagCorrelator, offsetof(SmlAlert, Correlator), kNotRead),
    list(kTagItem, kItem, offsetof(SmlAlert, items), kMade),
};

constexpr SmlField kExecFields[] = {
    value(kTagCmdID, offsetof(SmlExec, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlExec, flags)),
    part(kTagCred, kCred, offsetof(SmlExec, Cred)),
    value(kTagMeta, offsetof(SmlExec, Meta)),
    part(kTagItem, kItem, offsetof(SmlExec, item), kRequired),
    value(kTagCorrelator, offsetof(SmlExec, Correlator), kNotWritten),
};

constexpr SmlField kGetPutFields[] = {
    value(kTagCmdID, offsetof(SmlGetPut, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlGetPut, flags)),
    value(kTagLang, offsetof(SmlGetPut, Lang)),
    part(kTagCred, kCred, offsetof(SmlGetPut, Cred)),
    value(kTagMeta, offsetof(SmlGetPut, Meta)),
    list(kTagItem, kItem, offsetof(SmlGetPut, items), kRequired),
};

constexpr SmlField kMapFields[] = {
    value(kTagCmdID, offsetof(SmlMap, CmdID), kRequired),
    part(kTagTarget, kSource, offsetof(SmlMap, Target), kRequired),
    part(kTagSource, kSource, offsetof(SmlMap, Source), kRequired),
    part(kTagCred, kCred, offsetof(SmlMap, Cred)),
    value(kTagMeta, offsetof(SmlMap, Meta)),
    list(kTagMapItem, kMapItem, offsetof(SmlMap, mapItems), kRequired),
};

constexpr SmlField kResultsFields[] = {
    value(kTagCmdID, offsetof(SmlResults, CmdID), kRequired),
    value(kTagMsgRef, offsetof(SmlResults, MsgRef)),
    value(kTagCmdRef, offsetof(SmlResults, CmdRef), kRequired),
    value(kTagMeta, offsetof(SmlResults, Meta)),
    value(kTagTargetRef, offsetof(SmlResults, TargetRef)),
    value(kTagSourceRef, offsetof(SmlResults, SourceRef)),
    list(kTagItem, kItem, offsetof(SmlResults, items), kRequired),
};

constexpr SmlField kSearchFields[] = {
    value(kTagCmdID, offsetof(SmlSearch, CmdID), kRequired),
    flag(kTagNoResp, SML_FLAG_NORESP, offsetof(SmlSearch, flags)),
    flag(kTagNoResults, SML_FLAG_NORESULTS, offsetof(SmlSearch, flags)),
    part(kTagCred, kCred, offsetof(SmlSearch, Cred)),
    part(kTagTarget, kSource, offsetof(SmlSearch, Target)),
    list(kTagSource, kSource, offsetof(SmlSearch, sources), kRequired),
    value(kTagLang, offsetof(SmlSearch, Lang)),
    value(kTagMeta, offsetof(SmlSearch, Meta), kRequired),
    value(kTagData, offsetof(SmlSearch, Data), kRequired),
};

constexpr SmlField kStatusFields[] = {
    value(kTagCmdID, offsetof(SmlStatus, CmdID), kRequired),
    value(kTagMsgRef, offsetof(SmlStatus, MsgRef), kRequiredOfUs),
    value(kTagCmdRef, offsetof(SmlStatus, CmdRef), kRequiredOfUs),
    value(kTagCmd, offsetof(SmlStatus, Cmd), kRequired),
    list(kTagTargetRef, kPcdata, offsetof(SmlStatus, targetRefs)),
    list(kTagSourceRef, kPcdata, offsetof(SmlStatus, sourceRefs)),
    part(kTagCred, kCred, offsetof(SmlStatus, Cred)),
    part(kTagChal, kChal, offsetof(SmlStatus, Chal)),
    value(kTagData, offsetof(SmlStatus, Data), kRequired),
    list(kTagItem, kItem, offsetof(SmlStatus, items)),
};

constexpr SmlField kMetInfFields[] = {
    value(kTagMetFormat, offsetof(SmlMetInf, Format)),
    value(kTagMetType, offsetof(SmlMetInf, Type)),
    value(kTagMetMark, offsetof(SmlMetInf, Mark)),
    value(kTagMetSize, offsetof(SmlMetInf, Size)),
    part(kTagMetAnchor, kAnchor, offsetof(SmlMetInf, Anchor)),
    value(kTagMetVersion, offsetof(SmlMetInf, Version)),
    value(kTagMetNextNonce, offsetof(SmlMetInf, NextNonce)),
    value(kTagMetMaxMsgSize, offsetof(SmlMetInf, MaxMsgSize)),
    value(kTagMetMaxObjSize, offsetof(SmlMetInf, MaxObjSize)),
    list(kTagMetEMI, kPcdata, offsetof(SmlMetInf, EMI)),
    part(kTagMetMem, kMem, offsetof(SmlMetInf, Mem)),
};

constexpr SmlField kAnchorFields[] = {
    value(kTagMetLast, offsetof(SmlAnchor, Last)),
    value(kTagMetNext, offsetof(SmlAnchor, Next), kRequiredOfUs),
};

constexpr SmlField kMemFields[] = {
    value(kTagMetSharedMem, offsetof(SmlMetInfMem, SharedMem), kWrittenAsFlag),
    value(kTagMetFreeMem, offsetof(SmlMetInfMem, FreeMem), kRequiredOfUs),
    value(kTagMetFreeID, offsetof(SmlMetInfMem, FreeID), kRequiredOfUs),
};

constexpr SmlField kDevInfFields[] = {
    value(kTagDevVerDTD, offsetof(SmlDevInf, VerDTD), kRequiredOfUs),
    value(kTagDevOEM, offsetof(SmlDevInf, OEM)),
    value(kTagDevMan, offsetof(SmlDevInf, Man), kNeededToWrite),
    value(kTagDevMod, offsetof(SmlDevInf, Mod), kNeededToWrite),
    value(kTagDevFwV, offsetof(SmlDevInf, FwV), kNeededToWrite),
    value(kTagDevSwV, offsetof(SmlDevInf, SwV), kNeededToWrite),
    value(kTagDevHwV, offsetof(SmlDevInf, HwV), kNeededToWrite),
    value(kTagDevDevID, offsetof(SmlDevInf, DevID), kRequiredOfUs),
    value(kTagDevDevTyp, offsetof(SmlDevInf, DevTyp), kRequiredOfUs),
    flag(kTagDevUTC, SML_DEVINF_UTC, offsetof(SmlDevInf, flags), kReadAsValue),
    flag(kTagDevSupportNumberOfChanges, SML_DEVINF_NUMBER_OF_CHANGES, offsetof(SmlDevInf, flags), kReadAsValue),
    flag(kTagDevSupportLargeObjs, SML_DEVINF_LARGE_OBJECTS, offsetof(SmlDevInf, flags), kReadAsValue),
    list(kTagDevDataStore, kDatastore, offsetof(SmlDevInf, datastores), kNeededToWrite),
    list(kTagDevExt, kExt, offsetof(SmlDevInf, exts)),
};

constexpr SmlField kDatastoreFields[] = {
    value(kTagDevSourceRef, offsetof(SmlDevInfDatastore, SourceRef), kRequiredOfUs),
    value(kTagDevDisplayName, offsetof(SmlDevInfDatastore, DisplayName)),
    value(kTagDevMaxGUIDSize, offsetof(SmlDevInfDatastore, MaxGUIDSize)),
    part(kTagDevRxPref, kXmit, offsetof(SmlDevInfDatastore, RxPref), kRequiredOfUs),
    list(kTagDevRx, kXmit, offsetof(SmlDevInfDatastore, Rx), kMade | kNotWritten),
    part(kTagDevTxPref, kXmit, offsetof(SmlDevInfDatastore, TxPref), kRequiredOfUs),
    list(kTagDevTx, kXmit, offsetof(SmlDevInfDatastore, Tx), kMade | kNotWritten),
    part(kTagDevDSMem, kDSMem, offsetof(SmlDevInfDatastore, DSMem), kMade),
    part(kTagDevSyncCap, kSyncCap, offsetof(SmlDevInfDatastore, SyncCap), kRequiredOfUs),
};

constexpr SmlField kXmitFields[] = {
    value(kTagDevCTType, offsetof(SmlDevInfXmit, CTType), kRequiredOfUs),
    value(kTagDevVerCT, offsetof(SmlDevInfXmit, VerCT), kRequiredOfUs),
};

constexpr SmlField kDSMemFields[] = {
    flag(kTagDevSharedMem, SML_DEVINF_SHARED_MEM, offsetof(SmlDevInfDSMem, flags)),
    value(kTagDevMaxMem, offsetof(SmlDevInfDSMem, MaxMem)),
    value(kTagDevMaxID, offsetof(SmlDevInfDSMem, MaxID)),
};

constexpr SmlField kSyncCapFields[] = {
    list(kTagDevSyncType, kPcdata, offsetof(SmlDevInfSyncCap, syncTypes)),
};

constexpr SmlField kExtFields[] = {
    value(kTagDevXNam, offsetof(SmlDevInfExt, XNam), kNeededToWrite),
    list(kTagDevXVal, kPcdata, offsetof(SmlDevInfExt, xVals)),
};

constexpr SmlField kCTCapFields[] = {
    value(kTagDevCTType, offsetof(SmlDevInfCTCap, CTType), kMade),
    value(kTagDevVerCT, offsetof(SmlDevInfCTCap, VerCT), kNotRead),
    list(kTagDevProperty, kCTDataProp, offsetof(SmlDevInfCTCap, properties), kRequiredOfUs | kNotRead),
};

constexpr SmlField kCTDataPropFields[] = {
    part(kTagNone, kCTData, offsetof(SmlDevInfCTDataProp, property), kMade | kInMemoryOnly),
    value(kTagDevPropName, offsetof(SmlDevInfCTDataProp, PropName), kNeededToWrite),
    value(kTagDevDataType, offsetof(SmlDevInfCTDataProp, DataType), kNeededToWrite),
    value(kTagNone, offsetof(SmlDevInfCTDataProp, reserved1), kInMemoryOnly),
    value(kTagNone, offsetof(SmlDevInfCTDataProp, reserved2), kInMemoryOnly),
    list(kTagNone, kCTData, offsetof(SmlDevInfCTDataProp, parameters), kInMemoryOnly),
};

constexpr SmlField kCTDataFields[] = {
    value(kTagNone, offsetof(SmlDevInfCTData, name), kMade | kInMemoryOnly),
    value(kTagDevDisplayName, offsetof(SmlDevInfCTData, DisplayName)),
    list(kTagDevValEnum, kPcdata, offsetof(SmlDevInfCTData, valEnums)),
    value(kTagDevDataType, offsetof(SmlDevInfCTData, DataType)),
    value(kTagDevSize, offsetof(SmlDevInfCTData, Size)),
};

constexpr SmlField kMgmtTreeFields[] = {
    value(kTagTndsVerDTD, offsetof(TndsMgmtTree, VerDTD), kNeededToWrite),
    value(kTagTndsMan, offsetof(TndsMgmtTree, Man)),
    value(kTagTndsMod, offsetof(TndsMgmtTree, Mod)),
};

constexpr SmlSchema kSchemas[] = {
    {kUnknown, sizeof(SmlUnknownProtoElement), kRefused},
    {kPcdata, sizeof(SmlPcdata), kStored},
    {kSource, sizeof(SmlSource), kLeftOut, kSourceFields},
    {kCred, sizeof(SmlCred), kStored, kCredFields},
    {kChal, sizeof(SmlChal), kStored, kChalFields},
    {kItem, sizeof(SmlItem), kStored, kItemFields},
    {kMapItem, sizeof(SmlMapItem), kRefused, kMapItemFields},
    {kSyncHdr, sizeof(SmlSyncHdr), kStored, kSyncHdrFields, SML_PE_HEADER},
    {kSync, sizeof(SmlSync), kLeftOut, kSyncFields, SML_PE_SYNC_START},
    {kAtomic, sizeof(SmlAtomic), kRefused, kAtomicFields, SML_PE_CMD_GROUP},
    {kGeneric, sizeof(SmlGenericCmd), kRefused, kGenericFields, SML_PE_GENERIC},
    {kAlert, sizeof(SmlAlert), kRefused, kAlertFields, SML_PE_ALERT},
    {kExec, sizeof(SmlExec), kRefused, kExecFields, SML_PE_EXEC},
    {kGetPut, sizeof(SmlGetPut), kRefused, kGetPutFields, SML_PE_PUT_GET},
    {kMap, sizeof(SmlMap), kRefused, kMapFields, SML_PE_MAP},
    {kResults, sizeof(SmlResults), kRefused, kResultsFields, SML_PE_RESULTS},
    {kSearch, sizeof(SmlSearch), kRefused, kSearchFields, SML_PE_SEARCH},
    {kStatus, sizeof(SmlStatus), kRefused, kStatusFields, SML_PE_STATUS},
    {kMetInf, sizeof(SmlMetInf), kStored, kMetInfFields},
    {kAnchor, sizeof(SmlAnchor), kStored, kAnchorFields},
    {kMem, sizeof(SmlMetInfMem), kStored, kMemFields},
    {kDevInf, sizeof(SmlDevInf), kStored, kDevInfFields},
    {kDatastore, sizeof(SmlDevInfDatastore), kStored, kDatastoreFields},
    {kXmit, sizeof(SmlDevInfXmit), kStored, kXmitFields},
    {kDSMem, sizeof(SmlDevInfDSMem), kStored, kDSMemFields},
    {kSyncCap, sizeof(SmlDevInfSyncCap), kStored, kSyncCapFields},
    {kExt, sizeof(SmlDevInfExt), kStored, kExtFields},
    {kCTCap, sizeof(SmlDevInfCTCap), kStored, kCTCapFields},
    {kCTDataProp, sizeof(SmlDevInfCTDataProp), kStored, kCTDataPropFields},
    {kCTData, sizeof(SmlDevInfCTData), kStored, kCTDataFields},
    {kMgmtTree, sizeof(TndsMgmtTree), kStored, kMgmtTreeFields},
};

static_assert(std::size(kSchemas) == static_cast<size_t>(kMgmtTree) + 1 &&
                  std::is_sorted(std::begin(kSchemas), std::end(kSchemas),
                                 [](const SmlSchema& inA, const SmlSchema& inB) { return inA.type < inB.type; }),
              "one schema for each SmlType, in its order");

constexpr XltPEEntry kCommands[] = {
    {SML_PE_ADD, kTagAdd, kGeneric},
    {SML_PE_ALERT, kTagAlert, kAlert},
    {SML_PE_ATOMIC_START, kTagAtomic, kAtomic, SML_PE_ATOMIC_END},
    {SML_PE_COPY, kTagCopy, kGeneric},
    {SML_PE_DELETE, kTagDelete, kGeneric},
    {SML_PE_EXEC, kTagExec, kExec},
    {SML_PE_GET, kTagGet, kGetPut},
    {SML_PE_MAP, kTagMap, kMap},
    {SML_PE_PUT, kTagPut, kGetPut},
    {SML_PE_RESULTS, kTagResults, kResults},
    {SML_PE_SEARCH, kTagSearch, kSearch},
    {SML_PE_SEQUENCE_START, kTagSequence, kAtomic, SML_PE_SEQUENCE_END},
    {SML_PE_STATUS, kTagStatus, kStatus},
    {SML_PE_SYNC_START, kTagSync, kSync, SML_PE_SYNC_END},
    {SML_PE_REPLACE, kTagReplace, kGeneric},
};

}  // namespace

const SmlSchema& schemaOf(SmlType inType) { return kSchemas[static_cast<size_t>(inType)]; }

const XltPEEntry* findCommand(SmlProtoElement inElement) {
  if (inElement == SML_PE_UNDEFINED) return nullptr;
  for (const XltPEEntry& command : kCommands) {
    if (command.element == inElement || command.end == inElement) return &command;
  }
  return nullptr;
}

const XltPEEntry* findCommand(XltTagID inTag) {
  for (const XltPEEntry& command : kCommands) {
    if (command.tag == inTag) return &command;
  }
  return nullptr;
}

SmlType typeOfKind(SmlProtoElement inKind) {
  const XltPEEntry* command = findCommand(inKind);
  if (command != nullptr && command->element == inKind) return command->type;
  for (const SmlSchema& schema : kSchemas) {
    if (schema.kind == inKind) return schema.type;
  }
  return kUnknown;
}

void* makeLink(SmlType inType, void* inElement, void* inNext) {
  void* link = KX_smlLibMalloc(sizeof(SmlPcdataList));
  if (link == nullptr) {
    freeRecord(inType, inElement);
    return nullptr;
  }
  storeAt(link, offsetof(SmlPcdataList, value), inElement);
  setNext(link, inNext);
  return link;
}

void* allocBareRecord(SmlType inType) {
  const SmlSchema& schema = schemaOf(inType);
  void* record = KX_smlLibMalloc(schema.size);
  if (record == nullptr) return nullptr;
  KX_smlLibMemset(record, 0, schema.size);
  if (schema.kind != SML_PE_UNDEFINED) setKind(record, schema.kind);
  return record;
}

void* allocRecord(SmlType inType) {
  void* record = allocBareRecord(inType);
  if (record == nullptr) return nullptr;
  for (const SmlField& field : schemaOf(inType).fields) {
    if (!field.has(kMade)) continue;
    void* made = field.shape == SmlField::kList ? allocList(field.type) : allocRecord(field.type);
    if (made == nullptr) {
      freeRecord(inType, record);
      return nullptr;
    }
    storeAt(record, field.offset, made);
  }
  return record;
}

void* allocList(SmlType inType) {
  void* element = allocRecord(inType);
  return element != nullptr ? makeLink(inType, element, nullptr) : nullptr;
}

// Recurses as deep as values nest, which the decoder bounds.
void freeRecord(SmlType inType, void* inRecord) {
  if (inRecord == nullptr) return;
  if (inType == kPcdata) return KX_smlFreePcdata(static_cast<SmlPcdata*>(inRecord));
  for (const SmlField& field : schemaOf(inType).fields) {
    if (field.shape == SmlField::kSingle) freeRecord(field.type, pointerIn(inRecord, field));
    if (field.shape == SmlField::kList) freeList(field.type, pointerIn(inRecord, field));
  }
  KX_smlLibFree(inRecord);
}

void freeList(SmlType inType, void* inList) {
  while (inList != nullptr) {
    freeRecord(inType, elementOf(inList));
    KX_smlLibFree(std::exchange(inList, nextOf(inList)));
  }
}

}  // namespace tyko
