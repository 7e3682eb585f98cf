/* The elements of a SyncML message as the engine holds them, with their allocation and release.
 *
 * A pointer field owns what it points to, and NULL means that the element is absent. Records and contents are
 * TYKO_PL_malloc blocks. Nothing here has state or takes a lock.
 *
 * "required" marks a field without which the structure cannot be written. Check a received structure all the same:
 * an element that came empty, such as <SyncHdr/>, <Cred/>, <Chal/> or <Target/>, leaves required fields NULL. */
#ifndef TYKO_SYNCML_H_
#define TYKO_SYNCML_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* ---- Values ---- */

typedef enum SmlPcdataType {
  SML_PCDATA_UNDEFINED = 0, /* the element is present and empty */
  SML_PCDATA_STRING = 1,
  SML_PCDATA_OPAQUE = 2,
  SML_PCDATA_EXTENSION = 3, /* the content is a structure */
  SML_PCDATA_CDATA = 4
} SmlPcdataType;

/* A vocabulary, and the structure that an extension value holds. */
typedef enum SmlPcdataExtension {
  SML_EXT_SYNCML = 0, /* every value that is no extension */
  SML_EXT_METINF = 1, /* SmlMetInf */
  SML_EXT_DEVINF = 2, /* SmlDevInf */
  SML_EXT_TNDS = 3,   /* TndsMgmtTree */
  SML_EXT_UNKNOWN = 255
} SmlPcdataExtension;

/* The `length` of every received TNDS value. It is a marker, never a size. */
#define SML_TNDS_LENGTH_MARKER 16

/* The value of one element. A string is followed by a zero byte that `length` does not count; WBXML writes it up to its
 * first zero byte. Any received value may be an extension, whose content must not be read as bytes. */
typedef struct SmlPcdata {
  SmlPcdataType contentType;
  SmlPcdataExtension extension;
  uint32_t length;
  void* content;
} SmlPcdata;

typedef struct SmlPcdataList {
  SmlPcdata* value;
  struct SmlPcdataList* next;
} SmlPcdataList;

/* ---- Parts that commands share ---- */

/* Each flag stands for an empty element, but the last. */
typedef uint32_t SmlFlags;
#define SML_FLAG_NORESP 0x0100u
#define SML_FLAG_NORESULTS 0x0200u
#define SML_FLAG_MOREDATA 0x0400u
#define SML_FLAG_SFTDEL 0x4000u
#define SML_FLAG_ARCHIVE 0x8000u
/* Set on a received Item, never written: a LocURI of its Target or Source, or a NodeName of the TNDS tree in its
 * Data, is not text that XML can carry, in UTF-8 (or in ASCII alone, in a WBXML message of charset US-ASCII). Such a
 * name cannot be named again in an answer over XML. */
#define SML_FLAG_URI_NOT_TEXT 0x1000u

/* A Source or a Target. */
typedef struct SmlSource {
  SmlPcdata* LocURI; /* required */
  SmlPcdata* LocName;
} SmlSource;

typedef struct SmlSourceList {
  SmlSource* source;
  struct SmlSourceList* next;
} SmlSourceList;

typedef struct SmlCred {
  SmlPcdata* Meta;
  SmlPcdata* Data; /* required */
} SmlCred;

typedef struct SmlChal {
  SmlPcdata* Meta; /* required */
} SmlChal;

typedef struct SmlItem {
  SmlSource* Target;
  SmlSource* Source;
  SmlPcdata* Meta;
  SmlPcdata* Data;
  SmlFlags flags; /* MoreData */
} SmlItem;

typedef struct SmlItemList {
  SmlItem* item;
  struct SmlItemList* next;
} SmlItemList;

typedef struct SmlMapItem {
  SmlSource* Target; /* required */
  SmlSource* Source; /* required */
} SmlMapItem;

typedef struct SmlMapItemList {
  SmlMapItem* mapItem;
  struct SmlMapItemList* next;
} SmlMapItemList;

/* The TargetRefs or the SourceRefs of a Status. */
typedef struct SmlRefList {
  SmlPcdata* ref;
  struct SmlRefList* next;
} SmlRefList;

/* ---- The header and the commands: each starts with its kind ---- */

typedef enum SmlProtoElement {
  SML_PE_UNDEFINED = 0,
  SML_PE_ADD = 2,
  SML_PE_ALERT = 3,
  SML_PE_ATOMIC_START = 4,
  SML_PE_ATOMIC_END = 5, /* the three ends and Final head no structure */
  SML_PE_COPY = 6,
  SML_PE_DELETE = 7,
  SML_PE_EXEC = 8,
  SML_PE_GET = 9,
  SML_PE_MAP = 10,
  SML_PE_PUT = 11,
  SML_PE_RESULTS = 12,
  SML_PE_SEARCH = 13,
  SML_PE_SEQUENCE_START = 14,
  SML_PE_SEQUENCE_END = 15,
  SML_PE_STATUS = 16,
  SML_PE_SYNC_START = 17,
  SML_PE_SYNC_END = 18,
  SML_PE_REPLACE = 19,
  SML_PE_HEADER = 20,
  SML_PE_PUT_GET = 21,   /* the kind of a received Get or Put */
  SML_PE_CMD_GROUP = 22, /* the kind of a received Atomic or Sequence */
  SML_PE_GENERIC = 23,   /* Add, Copy, Delete or Replace; a received one has its exact kind */
  SML_PE_FINAL = 24
} SmlProtoElement;

typedef struct SmlUnknownProtoElement {
  SmlProtoElement kind;
} SmlUnknownProtoElement;

typedef struct SmlSyncHdr {
  SmlProtoElement kind;
  SmlPcdata* VerDTD;    /* required */
  SmlPcdata* VerProto;  /* required */
  SmlPcdata* SessionID; /* required */
  SmlPcdata* MsgID;     /* required */
  SmlFlags flags;       /* NoResp */
  SmlSource* Target;    /* required */
  SmlSource* Source;    /* required */
  SmlPcdata* RespURI;
  SmlCred* Cred;
  SmlPcdata* Meta;
} SmlSyncHdr;

typedef struct SmlSync {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp */
  SmlCred* Cred;
  SmlSource* Target;
  SmlSource* Source;
  SmlPcdata* Meta;
  SmlPcdata* NumberOfChanges;
} SmlSync;

/* Atomic or Sequence. */
typedef struct SmlAtomic {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp */
  SmlPcdata* Meta;
} SmlAtomic;

/* Add, Copy, Delete or Replace. */
typedef struct SmlGenericCmd {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp, Archive, SftDel */
  SmlCred* Cred;
  SmlPcdata* Meta;
  SmlItemList* items; /* required */
} SmlGenericCmd;

typedef struct SmlAlert {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp */
  SmlCred* Cred;
  SmlPcdata* Data; /* the alert code */
  SmlItemList* items;
  SmlPcdata* Correlator; /* written, never read */
} SmlAlert;

typedef struct SmlExec {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp */
  SmlCred* Cred;
  SmlPcdata* Meta;
  SmlItem* item;         /* required */
  SmlPcdata* Correlator; /* read, never written */
} SmlExec;

typedef struct SmlGetPut {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp */
  SmlPcdata* Lang;
  SmlCred* Cred;
  SmlPcdata* Meta;
  SmlItemList* items; /* required */
} SmlGetPut;

typedef struct SmlMap {
  SmlProtoElement kind;
  SmlPcdata* CmdID;  /* required */
  SmlSource* Target; /* required */
  SmlSource* Source; /* required */
  SmlCred* Cred;
  SmlPcdata* Meta;
  SmlMapItemList* mapItems; /* required */
} SmlMap;

typedef struct SmlResults {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlPcdata* MsgRef;
  SmlPcdata* CmdRef; /* required */
  SmlPcdata* Meta;
  SmlPcdata* TargetRef;
  SmlPcdata* SourceRef;
  SmlItemList* items; /* required */
} SmlResults;

typedef struct SmlSearch {
  SmlProtoElement kind;
  SmlPcdata* CmdID; /* required */
  SmlFlags flags;   /* NoResp, NoResults */
  SmlCred* Cred;
  SmlSource* Target;
  SmlSourceList* sources; /* required */
  SmlPcdata* Lang;
  SmlPcdata* Meta; /* required */
  SmlPcdata* Data; /* required */
} SmlSearch;

typedef struct SmlStatus {
  SmlProtoElement kind;
  SmlPcdata* CmdID;  /* required */
  SmlPcdata* MsgRef; /* required, but a peer may leave it out */
  SmlPcdata* CmdRef; /* likewise */
  SmlPcdata* Cmd;    /* required */
  SmlRefList* targetRefs;
  SmlRefList* sourceRefs;
  SmlCred* Cred;
  SmlChal* Chal;
  SmlPcdata* Data; /* required: the status code */
  SmlItemList* items;
} SmlStatus;

/* ---- MetInf: the content of a Meta ---- */

typedef struct SmlAnchor {
  SmlPcdata* Last;
  SmlPcdata* Next; /* required */
} SmlAnchor;

typedef struct SmlMetInfMem {
  SmlPcdata* SharedMem; /* written, as an empty element, when its type is opaque or extension */
  SmlPcdata* FreeMem;   /* required */
  SmlPcdata* FreeID;    /* required */
} SmlMetInfMem;

typedef struct SmlMetInf {
  SmlPcdata* Format;
  SmlPcdata* Type;
  SmlPcdata* Mark;
  SmlPcdata* Size;
  SmlPcdata* NextNonce;
  SmlPcdata* Version;
  SmlPcdata* MaxMsgSize;
  SmlPcdata* MaxObjSize;
  SmlMetInfMem* Mem;
  SmlPcdataList* EMI;
  SmlAnchor* Anchor;
} SmlMetInf;

/* ---- DevInf: device information ---- */

#define SML_DEVINF_UTC 0x01u
#define SML_DEVINF_NUMBER_OF_CHANGES 0x02u
#define SML_DEVINF_SHARED_MEM 0x04u
#define SML_DEVINF_LARGE_OBJECTS 0x08u

/* Rx, Tx, Rx-Pref or Tx-Pref. */
typedef struct SmlDevInfXmit {
  SmlPcdata* CTType; /* required */
  SmlPcdata* VerCT;  /* required */
} SmlDevInfXmit;

typedef struct SmlDevInfXmitList {
  SmlDevInfXmit* xmit;
  struct SmlDevInfXmitList* next;
} SmlDevInfXmitList;

typedef struct SmlDevInfDSMem {
  SmlFlags flags; /* SML_DEVINF_SHARED_MEM */
  SmlPcdata* MaxMem;
  SmlPcdata* MaxID;
} SmlDevInfDSMem;

typedef struct SmlDevInfSyncCap {
  SmlPcdataList* syncTypes;
} SmlDevInfSyncCap;

typedef struct SmlDevInfDatastore {
  SmlPcdata* SourceRef; /* required */
  SmlPcdata* DisplayName;
  SmlPcdata* MaxGUIDSize;
  SmlDevInfXmit* RxPref; /* required */
  SmlDevInfXmitList* Rx; /* read, never written */
  SmlDevInfXmit* TxPref; /* required */
  SmlDevInfXmitList* Tx; /* read, never written */
  SmlDevInfDSMem* DSMem;
  SmlDevInfSyncCap* SyncCap; /* required */
} SmlDevInfDatastore;

typedef struct SmlDevInfDatastoreList {
  SmlDevInfDatastore* datastore;
  struct SmlDevInfDatastoreList* next;
} SmlDevInfDatastoreList;

typedef struct SmlDevInfExt {
  SmlPcdata* XNam; /* required */
  SmlPcdataList* xVals;
} SmlDevInfExt;

typedef struct SmlDevInfExtList {
  SmlDevInfExt* ext;
  struct SmlDevInfExtList* next;
} SmlDevInfExtList;

/* All is required but OEM, the extensions and the flags. */
typedef struct SmlDevInf {
  SmlPcdata* VerDTD;
  SmlPcdata* Man;
  SmlPcdata* Mod;
  SmlPcdata* OEM;
  SmlPcdata* FwV;
  SmlPcdata* SwV;
  SmlPcdata* HwV;
  SmlPcdata* DevID;
  SmlPcdata* DevTyp;
  SmlDevInfDatastoreList* datastores;
  SmlDevInfExtList* exts;
  SmlFlags flags; /* SML_DEVINF_UTC, _NUMBER_OF_CHANGES, _LARGE_OBJECTS */
} SmlDevInf;

/* Content-type capabilities. No message carries them: a DevInf that holds a CTCap is refused. */
typedef struct SmlDevInfCTData {
  SmlPcdata* name; /* PropName or ParamName */
  SmlPcdata* DisplayName;
  SmlPcdataList* valEnums;
  SmlPcdata* DataType;
  SmlPcdata* Size;
} SmlDevInfCTData;

typedef struct SmlDevInfCTDataList {
  SmlDevInfCTData* data;
  struct SmlDevInfCTDataList* next;
} SmlDevInfCTDataList;

typedef struct SmlDevInfCTDataProp {
  SmlDevInfCTData* property;
  SmlPcdata* PropName;
  SmlPcdata* DataType;
  SmlPcdata* reserved1;
  SmlPcdata* reserved2;
  SmlDevInfCTDataList* parameters;
} SmlDevInfCTDataProp;

typedef struct SmlDevInfCTDataPropList {
  SmlDevInfCTDataProp* prop;
  struct SmlDevInfCTDataPropList* next;
} SmlDevInfCTDataPropList;

typedef struct SmlDevInfCTCap {
  SmlPcdata* CTType;
  SmlPcdata* VerCT;
  SmlDevInfCTDataPropList* properties;
} SmlDevInfCTCap;

typedef struct SmlDevInfCtcapList {
  SmlDevInfCTCap* ctCap;
  struct SmlDevInfCtcapList* next;
} SmlDevInfCtcapList;

/* ---- TNDS: a management subtree ---- */

/* A node's values are never extensions. */
typedef struct TndsNode {
  SmlPcdata* NodeName; /* required */
  SmlPcdata* Title;
  SmlPcdata* Path; /* the parent's full path */
  SmlPcdata* Value;
  SmlPcdata* ACL;
  SmlPcdata* Format; /* the name of the format element, such as "chr" */
  SmlPcdata* TStamp;
  SmlPcdata* Type;
  SmlPcdata* VerNo;
  struct TndsNode* parent; /* not owned */
  struct TndsNode* firstChild;
  struct TndsNode* nextSibling;
  bool getAllowed; /* when false, the node's children are written in its place; false in a received tree */
  bool isInterior; /* set by the tree's export, where the Format may be left out; false in a received tree */
} TndsNode;

typedef struct TndsMgmtTree {
  TndsNode* firstNode; /* required */
  SmlPcdata* VerDTD;   /* required */
  SmlPcdata* Man;
  SmlPcdata* Mod;
} TndsMgmtTree;

/* A free-standing record of four values around two links that it does not own. */
typedef struct TndsMgmtNode {
  SmlPcdata* leading[2];
  void* links[2];
  SmlPcdata* trailing[2];
} TndsMgmtNode;

/* ---- Allocation ----
 * Each function returns a zeroed structure with its kind set and the named parts made, values as empty ones. A list
 * comes with one element. NULL, with nothing left allocated, when memory is short. */

TYKO_API SmlPcdata* KX_smlAllocPcdata(void);
TYKO_API SmlPcdataList* KX_smlAllocPcdataList(void);
TYKO_API SmlChal* KX_smlAllocChal(void);     /* Meta */
TYKO_API SmlCred* KX_smlAllocCred(void);     /* Data */
TYKO_API SmlSource* KX_smlAllocSource(void); /* LocURI */
TYKO_API SmlSource* KX_smlAllocTarget(void); /* LocURI */
TYKO_API SmlSourceList* KX_smlAllocSourceList(void);
TYKO_API SmlItem* KX_smlAllocItem(void);
TYKO_API SmlItemList* KX_smlAllocItemList(void);
TYKO_API SmlMapItem* KX_smlAllocMapItem(void); /* Target, Source */
TYKO_API SmlMapItemList* KX_smlAllocMapItemList(void);
TYKO_API SmlRefList* KX_smlAllocTargetRefList(void);
TYKO_API SmlRefList* KX_smlAllocSourceRefList(void);

/* These make the required fields, and an Alert's item list too. */
TYKO_API SmlSyncHdr* KX_smlAllocSyncHdr(void);
TYKO_API SmlGenericCmd* KX_smlAllocGeneric(void);
TYKO_API SmlGenericCmd* KX_smlAllocAdd(void);
TYKO_API SmlGenericCmd* KX_smlAllocCopy(void);
TYKO_API SmlGenericCmd* KX_smlAllocReplace(void);
TYKO_API SmlGenericCmd* KX_smlAllocDelete(void);
TYKO_API SmlAlert* KX_smlAllocAlert(void);
TYKO_API SmlAtomic* KX_smlAllocAtomic(void);
TYKO_API SmlAtomic* KX_smlAllocSequence(void);
TYKO_API SmlSync* KX_smlAllocSync(void);
TYKO_API SmlExec* KX_smlAllocExec(void);
TYKO_API SmlGetPut* KX_smlAllocGet(void);
TYKO_API SmlGetPut* KX_smlAllocPut(void);
TYKO_API SmlMap* KX_smlAllocMap(void);
TYKO_API SmlResults* KX_smlAllocResults(void);
TYKO_API SmlSearch* KX_smlAllocSearch(void);
TYKO_API SmlStatus* KX_smlAllocStatus(void);
TYKO_API SmlUnknownProtoElement* KX_smlAllocUnknownProtoElement(void); /* for TYKO_PL_free */

TYKO_API SmlMetInf* KX_smlAllocMetInfMetInf(void);
TYKO_API SmlAnchor* KX_smlAllocMetInfAnchor(void); /* Next */
TYKO_API SmlMetInfMem* KX_smlAllocMetInfMem(void); /* FreeMem, FreeID */

TYKO_API SmlDevInf* KX_smlAllocDevInfDevInf(void);             /* VerDTD, DevID, DevTyp */
TYKO_API SmlDevInfDatastore* KX_smlAllocDevInfDatastore(void); /* all but DisplayName and MaxGUIDSize */
TYKO_API SmlDevInfXmit* KX_smlAllocDevInfXmit(void);           /* CTType, VerCT */
TYKO_API SmlDevInfDSMem* KX_smlAllocDevInfDSMem(void);
TYKO_API SmlDevInfSyncCap* KX_smlAllocDevInfSyncCap(void);
TYKO_API SmlDevInfExt* KX_smlAllocDevInfExt(void);
TYKO_API SmlDevInfCTCap* KX_smlAllocDevInfCTCap(void);           /* CTType, properties */
TYKO_API SmlDevInfCTDataProp* KX_smlAllocDevInfCTDataProp(void); /* property */
TYKO_API SmlDevInfCTData* KX_smlAllocDevInfCTData(void);         /* name */
TYKO_API SmlDevInfDatastoreList* KX_smlAllocDevInfDatastoreList(void);
TYKO_API SmlDevInfXmitList* KX_smlAllocDevInfXmitList(void);
TYKO_API SmlDevInfExtList* KX_smlAllocDevInfExtList(void);
TYKO_API SmlDevInfCtcapList* KX_smlAllocDevInfCtcapList(void);
TYKO_API SmlDevInfCTDataList* KX_smlAllocDevInfCTDataList(void);
TYKO_API SmlDevInfCTDataPropList* KX_smlAllocDevInfCTDataPropList(void);

/* ---- Release ----
 * Each function ignores NULL, and frees the structure with all that it owns; a list is freed to its end. */

/* Frees a header or a command by its kind. SML_ERR_UNKNOWN_PROTO_ELEMENT, with nothing freed, for any other kind. */
TYKO_API SmlResult KX_smlFreeProtoElement(void* inElement);

TYKO_API void KX_smlFreeSyncHdr(SmlSyncHdr* inHeader);
TYKO_API void KX_smlFreeSync(SmlSync* inCommand);
TYKO_API void KX_smlFreeGeneric(SmlGenericCmd* inCommand);
TYKO_API void KX_smlFreeAlert(SmlAlert* inCommand);
TYKO_API void KX_smlFreeAtomic(SmlAtomic* inCommand);
TYKO_API void KX_smlFreeExec(SmlExec* inCommand);
TYKO_API void KX_smlFreeGetPut(SmlGetPut* inCommand);
TYKO_API void KX_smlFreeMap(SmlMap* inCommand);
TYKO_API void KX_smlFreeResults(SmlResults* inCommand);
TYKO_API void KX_smlFreeSearch(SmlSearch* inCommand);
TYKO_API void KX_smlFreeStatus(SmlStatus* inCommand);

TYKO_API void KX_smlFreePcdata(SmlPcdata* inValue);
TYKO_API void KX_smlFreePcdataList(SmlPcdataList* inList);
TYKO_API void KX_smlFreeCredPtr(SmlCred* inCred);
TYKO_API void KX_smlFreeChalPtr(SmlChal* inChal);
TYKO_API void KX_smlFreeSourceTargetPtr(SmlSource* inSource);
TYKO_API void KX_smlFreeItemPtr(SmlItem* inItem);
TYKO_API void KX_smlFreeMapItemPtr(SmlMapItem* inItem);
TYKO_API void KX_smlFreeSourceList(SmlSourceList* inList);
TYKO_API void KX_smlFreeItemList(SmlItemList* inList);
TYKO_API void KX_smlFreeMapItemList(SmlMapItemList* inList);
TYKO_API void KX_smlFreeTargetRefList(SmlRefList* inList);
TYKO_API void KX_smlFreeSourceRefList(SmlRefList* inList);

TYKO_API void KX_smlFreeMetinfMetinf(SmlMetInf* inMetInf);
TYKO_API void KX_smlFreeMetinfAnchor(SmlAnchor* inAnchor);
TYKO_API void KX_smlFreeMetinfMem(SmlMetInfMem* inMem);

TYKO_API void KX_smlFreeDevInfDevInf(SmlDevInf* inDevInf);
TYKO_API void KX_smlFreeDevInfDatastore(SmlDevInfDatastore* inDatastore);
TYKO_API void KX_smlFreeDevInfDatastoreList(SmlDevInfDatastoreList* inList);
TYKO_API void KX_smlFreeDevInfXmit(SmlDevInfXmit* inXmit);
TYKO_API void KX_smlFreeDevInfXmitList(SmlDevInfXmitList* inList);
TYKO_API void KX_smlFreeDevInfDSMem(SmlDevInfDSMem* inMem);
TYKO_API void KX_smlFreeDevInfSynccap(SmlDevInfSyncCap* inSyncCap);
TYKO_API void KX_smlFreeDevInfExt(SmlDevInfExt* inExt);
TYKO_API void KX_smlFreeDevInfExtList(SmlDevInfExtList* inList);
TYKO_API void KX_smlFreeDevInfCTCap(SmlDevInfCTCap* inCap);
TYKO_API void KX_smlFreeDevInfCtcapList(SmlDevInfCtcapList* inList);
TYKO_API void KX_smlFreeDevInfCTDataProp(SmlDevInfCTDataProp* inProp);
TYKO_API void KX_smlFreeDevInfCTDataPropList(SmlDevInfCTDataPropList* inList);
TYKO_API void KX_smlFreeDevInfCTData(SmlDevInfCTData* inData);
TYKO_API void KX_smlFreeDevInfCTDataList(SmlDevInfCTDataList* inList);

/* Uses no stack for the tree's depth, and follows no parent link. */
TYKO_API void KX_TNDS_freeMgmtTree(TndsMgmtTree* inTree);
TYKO_API void KX_smlFreeTNDSMgmtNode(TndsMgmtNode* inNode);

/* ---- Value helpers ----
 * Each returns NULL for a NULL argument or when memory is short. */

/* A string value that holds a copy of the text. */
TYKO_API SmlPcdata* KX_smlString2Pcdata(const char* inText);

/* A terminated copy of the value's bytes, for TYKO_PL_free. An extension has no bytes and gives the empty text. */
TYKO_API char* KX_smlPcdata2String(const SmlPcdata* inValue);

/* A copy with terminated content. An extension cannot be copied and gives NULL. */
TYKO_API SmlPcdata* KX_smlPcdataDup(const SmlPcdata* inValue);

/* ---- Other names for functions above ---- */

TYKO_API SmlDevInf* KX_DEVINF_allocDevInf(void);
TYKO_API void KX_DEVINF_freeDevInf(SmlDevInf* inDevInf);
TYKO_API SmlDevInfExtList* KX_DEVINF_allocDevInfExtList(void);
TYKO_API SmlDevInfDatastore* KX_DEVINF_allocDevInfDatastore(void);
TYKO_API void KX_DEVINF_FreeDevInfDatastore(SmlDevInfDatastore* inDatastore);
TYKO_API SmlDevInfDatastoreList* KX_DEVINF_allocDevInfDatastoreList(void);
TYKO_API void KX_DEVINF_FreeDevInfDatastoreList(SmlDevInfDatastoreList* inList);
TYKO_API SmlGenericCmd* KX_HUS_allocGeneric(void);
TYKO_API SmlPcdataList* KX_HUS_allocPcdataList(void);
TYKO_API SmlAnchor* KX_HUS_AllocMetInfAnchor(void);
TYKO_API void KX_HUS_FreeMetInfAnchor(SmlAnchor* inAnchor);

TYKO_END_DECLS

#endif /* TYKO_SYNCML_H_ */
