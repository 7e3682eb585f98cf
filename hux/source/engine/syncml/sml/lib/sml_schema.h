// The structures of tyko/syncml.h described as data. Allocation, release, the encoder and the decoder all walk these
// tables, so a field is added by one row in sml_schema.cpp.
#pragma once

#include <span>

#include "libmem.h"
#include "xlttags.h"

namespace tyko {

enum class SmlType : uint8_t {
  kUnknown,
  kPcdata,
  kSource,
  kCred,
  kChal,
  kItem,
  kMapItem,
  kSyncHdr,
  kSync,
  kAtomic,
  kGeneric,
  kAlert,
  kExec,
  kGetPut,
  kMap,
  kResults,
  kSearch,
  kStatus,
  kMetInf,
  kAnchor,
  kMem,
  kDevInf,
  kDatastore,
  kXmit,
  kDSMem,
  kSyncCap,
  kExt,
  kCTCap,
  kCTDataProp,
  kCTData,
  kMgmtTree,  // without its nodes, which are walked by loops of their own
};

// One child element of a structure.
struct SmlField {
  enum Shape : uint8_t { kSingle, kList, kFlag };

  enum Rule : uint16_t {
    kMade = 1 << 0,  // by the structure's allocator
    kNeededToRead = 1 << 1,
    kNeededToWrite = 1 << 2,
    kNotRead = 1 << 3,
    kNotWritten = 1 << 4,
    kNotWrittenInAddOrCopy = 1 << 5,
    kNotWrittenInReplace = 1 << 6,
    kReadAsValue = 1 << 7,    // a flag whose element may have content, which is dropped
    kWrittenAsFlag = 1 << 8,  // a value that is written as an empty element or not at all
  };

  XltTagID tag;
  Shape shape;
  SmlType type;
  uint8_t offset;
  uint16_t rules;
  uint16_t flag;  // kFlag: the bit in the flags word at `offset`

  bool has(Rule inRule) const { return (rules & inRule) != 0; }
};

struct SmlSchema {
  // What the decoder makes of the structure's element when it is written <Like/>.
  enum WhenEmpty : uint8_t { kRefused, kStored, kLeftOut };

  SmlType type;
  uint8_t size;
  WhenEmpty whenEmpty;
  std::span<const SmlField> fields;  // in the order in which they are written
  SmlProtoElement kind;              // of a header or command
};

const SmlSchema& schemaOf(SmlType inType);

// A command: its protocol element, its tag and its structure.
struct XltPEEntry {
  SmlProtoElement element;
  XltTagID tag;
  SmlType type;
  SmlProtoElement end;  // of Atomic, Sequence and Sync, which stay open for the commands inside
};

// Null when there is no such command. An end element finds the command that it ends.
const XltPEEntry* findCommand(SmlProtoElement inElement);
const XltPEEntry* findCommand(XltTagID inTag);

// The structure that starts with this kind word, or kUnknown.
SmlType typeOfKind(SmlProtoElement inKind);

// ---- Records without their static type. Fields are copied bytewise, since their pointer types differ. ----

template <typename T>
T loadAt(const void* inRecord, size_t inOffset) {
  T value;
  KX_smlLibMemcpy(&value, static_cast<const uint8_t*>(inRecord) + inOffset, sizeof value);
  return value;
}

template <typename T>
void storeAt(void* ioRecord, size_t inOffset, T inValue) {
  KX_smlLibMemcpy(static_cast<uint8_t*>(ioRecord) + inOffset, &inValue, sizeof inValue);
}

inline void* pointerIn(const void* inRecord, const SmlField& inField) {
  return loadAt<void*>(inRecord, inField.offset);
}
inline SmlProtoElement kindOf(const void* inElement) { return loadAt<SmlProtoElement>(inElement, 0); }
inline void setKind(void* ioElement, SmlProtoElement inKind) { storeAt(ioElement, 0, inKind); }

// Every list record is laid out like an SmlPcdataList.
inline void* elementOf(const void* inLink) { return loadAt<void*>(inLink, offsetof(SmlPcdataList, value)); }
inline void* nextOf(const void* inLink) { return loadAt<void*>(inLink, offsetof(SmlPcdataList, next)); }
inline void setNext(void* ioLink, void* inNext) { storeAt(ioLink, offsetof(SmlPcdataList, next), inNext); }

// A list record that owns `inElement`. When memory is short the element is freed and the result is null.
void* makeLink(SmlType inType, void* inElement, void* inNext);

// These give null when memory is short.
void* allocBareRecord(SmlType inType);  // zeroed, with its kind
void* allocRecord(SmlType inType);      // with its kMade fields too
void* allocList(SmlType inType);        // of one allocRecord()

// These ignore null.
void freeRecord(SmlType inType, void* inRecord);
void freeList(SmlType inType, void* inList);

}  // namespace tyko
