// Scoped owners and safe accessors for the structures of tyko/syncml.h.
#pragma once

#include <string_view>

#include "tyko/syncml.h"
#include "tyko_utl_owned.h"

namespace tyko {

using OwnedPcdata = OwnedBy<SmlPcdata, KX_smlFreePcdata>;
using OwnedSource = OwnedBy<SmlSource, KX_smlFreeSourceTargetPtr>;
using OwnedCred = OwnedBy<SmlCred, KX_smlFreeCredPtr>;
using OwnedChal = OwnedBy<SmlChal, KX_smlFreeChalPtr>;
using OwnedItem = OwnedBy<SmlItem, KX_smlFreeItemPtr>;
using OwnedItemList = OwnedBy<SmlItemList, KX_smlFreeItemList>;
using OwnedMetInf = OwnedBy<SmlMetInf, KX_smlFreeMetinfMetinf>;
using OwnedTndsTree = OwnedBy<TndsMgmtTree, KX_TNDS_freeMgmtTree>;

// A header or a command, freed by its kind: OwnedElement<SmlStatus>, or OwnedElement<> for any of them.
template <typename Element = void>
using OwnedElement = OwnedBy<Element, KX_smlFreeProtoElement>;

// The bytes of a value. Empty for an absent value, an empty one or an extension.
inline std::string_view textOf(const SmlPcdata* inValue) {
  if (inValue == nullptr || inValue->content == nullptr || inValue->contentType == SML_PCDATA_EXTENSION) return {};
  return {static_cast<const char*>(inValue->content), inValue->length};
}

// The LocURI of a Source or Target that may be absent.
inline std::string_view locUriOf(const SmlSource* inSource) {
  return textOf(inSource != nullptr ? inSource->LocURI : nullptr);
}

// The structure in an extension value of that kind; null for any other value or an absent one.
inline void* extensionOf(const SmlPcdata* inValue, SmlPcdataExtension inKind) {
  const bool matches =
      inValue != nullptr && inValue->contentType == SML_PCDATA_EXTENSION && inValue->extension == inKind;
  return matches ? inValue->content : nullptr;
}

inline SmlMetInf* metInfOf(const SmlPcdata* inValue) {
  return static_cast<SmlMetInf*>(extensionOf(inValue, SML_EXT_METINF));
}

inline TndsMgmtTree* tndsTreeOf(const SmlPcdata* inValue) {
  return static_cast<TndsMgmtTree*>(extensionOf(inValue, SML_EXT_TNDS));
}

// The node after this one in a walk of its whole tree, parents first. Null after the last.
inline const TndsNode* nextTndsNode(const TndsNode* inNode) {
  if (inNode->firstChild != nullptr) return inNode->firstChild;
  while (inNode != nullptr && inNode->nextSibling == nullptr) inNode = inNode->parent;
  return inNode != nullptr ? inNode->nextSibling : nullptr;
}

// A value with a terminated copy of the bytes. Empty when memory is short.
[[nodiscard]] OwnedPcdata makePcdata(std::string_view inBytes, SmlPcdataType inType = SML_PCDATA_STRING);

// Replaces the value in a structure's field by makePcdata(). False, with the field unchanged, when memory is short.
[[nodiscard]] bool setPcdata(SmlPcdata*& ioField, std::string_view inBytes, SmlPcdataType inType = SML_PCDATA_STRING);

// Sets the LocURI of a Source or Target field, making the record when it is absent. False when memory is short.
[[nodiscard]] bool setLocUri(SmlSource*& ioField, std::string_view inUri);

// The MetInf in a Meta field. Anything else there is replaced by an empty MetInf. Null when memory is short.
[[nodiscard]] SmlMetInf* ensureMetInf(SmlPcdata*& ioMeta);

}  // namespace tyko
