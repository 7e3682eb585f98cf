// The allocation and release functions of tyko/syncml.h: typed doors to the table-driven ones.
#include <initializer_list>
#include <utility>

#include "libmem.h"
#include "sml_schema.h"

using tyko::freeList;
using tyko::freeRecord;
using tyko::SmlType;

namespace {

// Takes the type of the function that returns it.
struct Made {
  void* record;

  template <typename Record>
  operator Record*() const {
    return static_cast<Record*>(record);
  }
};

Made alloc(SmlType inType) { return {tyko::allocRecord(inType)}; }
Made allocListOf(SmlType inType) { return {tyko::allocList(inType)}; }

Made allocCommand(SmlProtoElement inKind) {
  void* command = tyko::allocRecord(tyko::findCommand(inKind)->type);
  if (command != nullptr) tyko::setKind(command, inKind);
  return {command};
}

// A node's values are bytes, whatever their type says.
void freePlainValue(SmlPcdata* inValue) {
  if (inValue != nullptr) KX_smlLibFree(inValue->content);
  KX_smlLibFree(inValue);
}

void freeNodes(TndsNode* inNode) {
  while (inNode != nullptr) {
    if (TndsNode* child = inNode->firstChild) {
      // The child moves in front of its parent, which flattens the tree as it goes.
      inNode->firstChild = std::exchange(child->nextSibling, inNode);
      inNode = child;
      continue;
    }
    for (SmlPcdata* value : {inNode->NodeName, inNode->Title, inNode->Path, inNode->Value, inNode->ACL, inNode->Format,
                             inNode->TStamp, inNode->Type, inNode->VerNo}) {
      freePlainValue(value);
    }
    KX_smlLibFree(std::exchange(inNode, inNode->nextSibling));
  }
}

}  // namespace

SmlPcdata* KX_smlAllocPcdata() { return alloc(SmlType::kPcdata); }
SmlPcdataList* KX_smlAllocPcdataList() { return allocListOf(SmlType::kPcdata); }
SmlChal* KX_smlAllocChal() { return alloc(SmlType::kChal); }
SmlCred* KX_smlAllocCred() { return alloc(SmlType::kCred); }
SmlSource* KX_smlAllocSource() { return alloc(SmlType::kSource); }
SmlSource* KX_smlAllocTarget() { return alloc(SmlType::kSource); }
SmlSourceList* KX_smlAllocSourceList() { return allocListOf(SmlType::kSource); }
SmlItem* KX_smlAllocItem() { return alloc(SmlType::kItem); }
SmlItemList* KX_smlAllocItemList() { return allocListOf(SmlType::kItem); }
SmlMapItem* KX_smlAllocMapItem() { return alloc(SmlType::kMapItem); }
SmlMapItemList* KX_smlAllocMapItemList() { return allocListOf(SmlType::kMapItem); }
SmlRefList* KX_smlAllocTargetRefList() { return allocListOf(SmlType::kPcdata); }
SmlRefList* KX_smlAllocSourceRefList() { return allocListOf(SmlType::kPcdata); }
SmlSyncHdr* KX_smlAllocSyncHdr() { return alloc(SmlType::kSyncHdr); }
SmlGenericCmd* KX_smlAllocGeneric() { return alloc(SmlType::kGeneric); }
SmlGenericCmd* KX_smlAllocAdd() { return allocCommand(SML_PE_ADD); }
SmlGenericCmd* KX_smlAllocCopy() { return allocCommand(SML_PE_COPY); }
SmlGenericCmd* KX_smlAllocReplace() { return allocCommand(SML_PE_REPLACE); }
SmlGenericCmd* KX_smlAllocDelete() { return allocCommand(SML_PE_DELETE); }
SmlAlert* KX_smlAllocAlert() { return alloc(SmlType::kAlert); }
SmlAtomic* KX_smlAllocAtomic() { return allocCommand(SML_PE_ATOMIC_START); }
SmlAtomic* KX_smlAllocSequence() { return allocCommand(SML_PE_SEQUENCE_START); }
SmlSync* KX_smlAllocSync() { return alloc(SmlType::kSync); }
SmlExec* KX_smlAllocExec() { return alloc(SmlType::kExec); }
SmlGetPut* KX_smlAllocGet() { return allocCommand(SML_PE_GET); }
SmlGetPut* KX_smlAllocPut() { return allocCommand(SML_PE_PUT); }
SmlMap* KX_smlAllocMap() { return alloc(SmlType::kMap); }
SmlResults* KX_smlAllocResults() { return alloc(SmlType::kResults); }
SmlSearch* KX_smlAllocSearch() { return alloc(SmlType::kSearch); }
SmlStatus* KX_smlAllocStatus() { return alloc(SmlType::kStatus); }
SmlUnknownProtoElement* KX_smlAllocUnknownProtoElement() { return alloc(SmlType::kUnknown); }
SmlMetInf* KX_smlAllocMetInfMetInf() { return alloc(SmlType::kMetInf); }
SmlAnchor* KX_smlAllocMetInfAnchor() { return alloc(SmlType::kAnchor); }
SmlMetInfMem* KX_smlAllocMetInfMem() { return alloc(SmlType::kMem); }
SmlDevInf* KX_smlAllocDevInfDevInf() { return alloc(SmlType::kDevInf); }
SmlDevInfDatastore* KX_smlAllocDevInfDatastore() { return alloc(SmlType::kDatastore); }
SmlDevInfXmit* KX_smlAllocDevInfXmit() { return alloc(SmlType::kXmit); }
SmlDevInfDSMem* KX_smlAllocDevInfDSMem() { return alloc(SmlType::kDSMem); }
SmlDevInfSyncCap* KX_smlAllocDevInfSyncCap() { return alloc(SmlType::kSyncCap); }
SmlDevInfExt* KX_smlAllocDevInfExt() { return alloc(SmlType::kExt); }
SmlDevInfCTCap* KX_smlAllocDevInfCTCap() { return alloc(SmlType::kCTCap); }
SmlDevInfCTDataProp* KX_smlAllocDevInfCTDataProp() { return alloc(SmlType::kCTDataProp); }
SmlDevInfCTData* KX_smlAllocDevInfCTData() { return alloc(SmlType::kCTData); }
SmlDevInfDatastoreList* KX_smlAllocDevInfDatastoreList() { return allocListOf(SmlType::kDatastore); }
SmlDevInfXmitList* KX_smlAllocDevInfXmitList() { return allocListOf(SmlType::kXmit); }
SmlDevInfExtList* KX_smlAllocDevInfExtList() { return allocListOf(SmlType::kExt); }
SmlDevInfCtcapList* KX_smlAllocDevInfCtcapList() { return allocListOf(SmlType::kCTCap); }
SmlDevInfCTDataList* KX_smlAllocDevInfCTDataList() { return allocListOf(SmlType::kCTData); }
SmlDevInfCTDataPropList* KX_smlAllocDevInfCTDataPropList() { return allocListOf(SmlType::kCTDataProp); }

void KX_smlFreeSyncHdr(SmlSyncHdr* inHeader) { freeRecord(SmlType::kSyncHdr, inHeader); }
void KX_smlFreeSync(SmlSync* inCommand) { freeRecord(SmlType::kSync, inCommand); }
void KX_smlFreeGeneric(SmlGenericCmd* inCommand) { freeRecord(SmlType::kGeneric, inCommand); }
void KX_smlFreeAlert(SmlAlert* inCommand) { freeRecord(SmlType::kAlert, inCommand); }
void KX_smlFreeAtomic(SmlAtomic* inCommand) { freeRecord(SmlType::kAtomic, inCommand); }
void KX_smlFreeExec(SmlExec* inCommand) { freeRecord(SmlType::kExec, inCommand); }
void KX_smlFreeGetPut(SmlGetPut* inCommand) { freeRecord(SmlType::kGetPut, inCommand); }
void KX_smlFreeMap(SmlMap* inCommand) { freeRecord(SmlType::kMap, inCommand); }
void KX_smlFreeResults(SmlResults* inCommand) { freeRecord(SmlType::kResults, inCommand); }
void KX_smlFreeSearch(SmlSearch* inCommand) { freeRecord(SmlType::kSearch, inCommand); }
void KX_smlFreeStatus(SmlStatus* inCommand) { freeRecord(SmlType::kStatus, inCommand); }
void KX_smlFreePcdataList(SmlPcdataList* inList) { freeList(SmlType::kPcdata, inList); }
void KX_smlFreeCredPtr(SmlCred* inCred) { freeRecord(SmlType::kCred, inCred); }
void KX_smlFreeChalPtr(SmlChal* inChal) { freeRecord(SmlType::kChal, inChal); }
void KX_smlFreeSourceTargetPtr(SmlSource* inSource) { freeRecord(SmlType::kSource, inSource); }
void KX_smlFreeItemPtr(SmlItem* inItem) { freeRecord(SmlType::kItem, inItem); }
void KX_smlFreeMapItemPtr(SmlMapItem* inItem) { freeRecord(SmlType::kMapItem, inItem); }
void KX_smlFreeSourceList(SmlSourceList* inList) { freeList(SmlType::kSource, inList); }
void KX_smlFreeItemList(SmlItemList* inList) { freeList(SmlType::kItem, inList); }
void KX_smlFreeMapItemList(SmlMapItemList* inList) { freeList(SmlType::kMapItem, inList); }
void KX_smlFreeTargetRefList(SmlRefList* inList) { freeList(SmlType::kPcdata, inList); }
void KX_smlFreeSourceRefList(SmlRefList* inList) { freeList(SmlType::kPcdata, inList); }
void KX_smlFreeMetinfMetinf(SmlMetInf* inMetInf) { freeRecord(SmlType::kMetInf, inMetInf); }
void KX_smlFreeMetinfAnchor(SmlAnchor* inAnchor) { freeRecord(SmlType::kAnchor, inAnchor); }
void KX_smlFreeMetinfMem(SmlMetInfMem* inMem) { freeRecord(SmlType::kMem, inMem); }
void KX_smlFreeDevInfDevInf(SmlDevInf* inDevInf) { freeRecord(SmlType::kDevInf, inDevInf); }
void KX_smlFreeDevInfDatastore(SmlDevInfDatastore* inDatastore) { freeRecord(SmlType::kDatastore, inDatastore); }
void KX_smlFreeDevInfDatastoreList(SmlDevInfDatastoreList* inList) { freeList(SmlType::kDatastore, inList); }
void KX_smlFreeDevInfXmit(SmlDevInfXmit* inXmit) { freeRecord(SmlType::kXmit, inXmit); }
void KX_smlFreeDevInfXmitList(SmlDevInfXmitList* inList) { freeList(SmlType::kXmit, inList); }
void KX_smlFreeDevInfDSMem(SmlDevInfDSMem* inMem) { freeRecord(SmlType::kDSMem, inMem); }
void KX_smlFreeDevInfSynccap(SmlDevInfSyncCap* inSyncCap) { freeRecord(SmlType::kSyncCap, inSyncCap); }
void KX_smlFreeDevInfExt(SmlDevInfExt* inExt) { freeRecord(SmlType::kExt, inExt); }
void KX_smlFreeDevInfExtList(SmlDevInfExtList* inList) { freeList(SmlType::kExt, inList); }
void KX_smlFreeDevInfCTCap(SmlDevInfCTCap* inCap) { freeRecord(SmlType::kCTCap, inCap); }
void KX_smlFreeDevInfCtcapList(SmlDevInfCtcapList* inList) { freeList(SmlType::kCTCap, inList); }
void KX_smlFreeDevInfCTDataProp(SmlDevInfCTDataProp* inProp) { freeRecord(SmlType::kCTDataProp, inProp); }
void KX_smlFreeDevInfCTDataPropList(SmlDevInfCTDataPropList* inList) { freeList(SmlType::kCTDataProp, inList); }
void KX_smlFreeDevInfCTData(SmlDevInfCTData* inData) { freeRecord(SmlType::kCTData, inData); }
void KX_smlFreeDevInfCTDataList(SmlDevInfCTDataList* inList) { freeList(SmlType::kCTData, inList); }

SmlResult KX_smlFreeProtoElement(void* inElement) {
  if (inElement == nullptr) return SML_ERR_OK;
  const SmlType type = tyko::typeOfKind(tyko::kindOf(inElement));
  if (type == SmlType::kUnknown) return SML_ERR_UNKNOWN_PROTO_ELEMENT;
  freeRecord(type, inElement);
  return SML_ERR_OK;
}

void KX_smlFreePcdata(SmlPcdata* inValue) {
  if (inValue == nullptr) return;
  if (inValue->contentType != SML_PCDATA_EXTENSION) {
    KX_smlLibFree(inValue->content);
  } else if (inValue->extension == SML_EXT_METINF) {
    freeRecord(SmlType::kMetInf, inValue->content);
  } else if (inValue->extension == SML_EXT_DEVINF) {
    freeRecord(SmlType::kDevInf, inValue->content);
  } else if (inValue->extension == SML_EXT_TNDS) {
    KX_TNDS_freeMgmtTree(static_cast<TndsMgmtTree*>(inValue->content));
  }
  KX_smlLibFree(inValue);
}

void KX_TNDS_freeMgmtTree(TndsMgmtTree* inTree) {
  if (inTree == nullptr) return;
  freeNodes(inTree->firstNode);
  freeRecord(SmlType::kMgmtTree, inTree);
}

void KX_smlFreeTNDSMgmtNode(TndsMgmtNode* inNode) {
  if (inNode == nullptr) return;
  for (SmlPcdata* value : inNode->leading) KX_smlFreePcdata(value);
  for (SmlPcdata* value : inNode->trailing) KX_smlFreePcdata(value);
  KX_smlLibFree(inNode);
}

SmlDevInf* KX_DEVINF_allocDevInf() { return KX_smlAllocDevInfDevInf(); }
void KX_DEVINF_freeDevInf(SmlDevInf* inDevInf) { KX_smlFreeDevInfDevInf(inDevInf); }
SmlDevInfExtList* KX_DEVINF_allocDevInfExtList() { return KX_smlAllocDevInfExtList(); }
SmlDevInfDatastore* KX_DEVINF_allocDevInfDatastore() { return KX_smlAllocDevInfDatastore(); }
void KX_DEVINF_FreeDevInfDatastore(SmlDevInfDatastore* inDatastore) { KX_smlFreeDevInfDatastore(inDatastore); }
SmlDevInfDatastoreList* KX_DEVINF_allocDevInfDatastoreList() { return KX_smlAllocDevInfDatastoreList(); }
void KX_DEVINF_FreeDevInfDatastoreList(SmlDevInfDatastoreList* inList) { KX_smlFreeDevInfDatastoreList(inList); }
SmlGenericCmd* KX_HUS_allocGeneric() { return KX_smlAllocGeneric(); }
SmlPcdataList* KX_HUS_allocPcdataList() { return KX_smlAllocPcdataList(); }
SmlAnchor* KX_HUS_AllocMetInfAnchor() { return KX_smlAllocMetInfAnchor(); }
void KX_HUS_FreeMetInfAnchor(SmlAnchor* inAnchor) { KX_smlFreeMetinfAnchor(inAnchor); }
