// Builds structures from tokens as their schemas say, and the values inside them.
#include "xltbuild.h"

#include "tyko_utl_error.h"

using tyko::SmlField;
using tyko::SmlSchema;
using tyko::SmlType;

namespace {

// A structure while its children are read.
struct Building {
  const SmlSchema& schema;
  void* record;
  uint32_t seen = 0;  // a bit for each of the schema's fields
};

SmlResult buildFlag(XltDecoder& ioDecoder, const SmlField& inField, void* ioRecord) {
  tyko::storeAt(ioRecord, inField.offset, tyko::loadAt<SmlFlags>(ioRecord, inField.offset) | inField.flag);
  if (!inField.has(SmlField::kReadAsValue)) return KX_buildEmptyElement(ioDecoder);
  SmlPcdata* value = nullptr;
  const SmlResult result = KX_buildPCData(ioDecoder, value);
  const tyko::OwnedPcdata dropped(value);
  return result == SML_ERR_OK && tyko::tndsTreeOf(value) != nullptr ? SML_ERR_UNEXPECTED : result;
}

// A list grows at its front, and finish() turns it round.
SmlResult buildField(XltDecoder& ioDecoder, const SmlField& inField, void* ioRecord) {
  if (inField.shape == SmlField::kFlag) return buildFlag(ioDecoder, inField, ioRecord);
  const bool isList = inField.shape == SmlField::kList;
  void* child = isList ? nullptr : tyko::pointerIn(ioRecord, inField);
  const SmlResult result = KX_buildRecord(ioDecoder, inField.type, child);
  if (isList) {
    child = tyko::makeLink(inField.type, child, tyko::pointerIn(ioRecord, inField));
    if (child == nullptr) return SML_ERR_NO_MEMORY;
  }
  tyko::storeAt(ioRecord, inField.offset, child);
  return result;
}

SmlResult buildChild(XltDecoder& ioDecoder, Building& ioParent) {
  uint32_t bit = 1;
  for (const SmlField& field : ioParent.schema.fields) {
    if (field.tag == ioDecoder.token.tag && !field.has(SmlField::kNotRead)) {
      ioParent.seen |= bit;
      TYKO_TRY(buildField(ioDecoder, field, ioParent.record));
      if (ioParent.schema.type != SmlType::kItem) return SML_ERR_OK;
      return KX_applyItemRules(ioDecoder, field.tag, *static_cast<SmlItem*>(ioParent.record));
    }
    bit <<= 1;
  }
  return SML_ERR_UNEXPECTED;
}

void* reversed(void* inList) {
  void* done = nullptr;
  while (inList != nullptr) {
    void* link = std::exchange(inList, tyko::nextOf(inList));
    tyko::setNext(link, std::exchange(done, link));
  }
  return done;
}

SmlResult finish(const Building& inBuilding) {
  uint32_t bit = 1;
  for (const SmlField& field : inBuilding.schema.fields) {
    if (field.has(SmlField::kNeededToRead) && (inBuilding.seen & bit) == 0) return SML_ERR_UNEXPECTED;
    if (field.shape == SmlField::kList) {
      tyko::storeAt(inBuilding.record, field.offset, reversed(tyko::pointerIn(inBuilding.record, field)));
    }
    bit <<= 1;
  }
  return SML_ERR_OK;
}

// ---- Sync, Atomic and Sequence ----

constexpr XltTagID kFirstInSync[] = {kTagAdd, kTagAtomic, kTagCopy, kTagDelete, kTagReplace, kTagSequence};
constexpr XltTagID kFirstInAtomic[] = {kTagAdd,  kTagAlert, kTagAtomic, kTagCopy,    kTagDelete,
                                       kTagExec, kTagGet,   kTagMap,    kTagReplace, kTagSync};

// Reads the group's own children only: its first command, or the end of a Sync without any, is left for the next call.
SmlResult buildGroup(XltDecoder& ioDecoder, Building& ioGroup) {
  const bool isSync = ioGroup.schema.type == SmlType::kSync;
  const std::span<const XltTagID> commands = isSync ? std::span<const XltTagID>(kFirstInSync) : kFirstInAtomic;
  TYKO_TRY(KX_nextToken(ioDecoder));
  while (!ioDecoder.at(XltTokenKind::kEnd) &&
         std::find(commands.begin(), commands.end(), ioDecoder.token.tag) == commands.end()) {
    TYKO_TRY(buildChild(ioDecoder, ioGroup));
    TYKO_TRY(KX_nextToken(ioDecoder));
  }
  if (ioDecoder.at(XltTokenKind::kEnd) && !isSync) return SML_ERR_UNEXPECTED;
  KX_discardToken(ioDecoder);
  return SML_ERR_OK;
}

// ---- Values: these builders are entered on the value's first token, and return on its end tag ----

// Joins the pieces that WBXML and XML comments may cut a value into. In WBXML a value is its strings and opaque data
// in their order, whatever mix of them it holds; the whole is opaque as soon as one piece is, since a string ends at
// the first NUL.
SmlResult concatPCData(SmlPcdataType& ioType, const XltToken& inPiece, tyko::ByteBuffer& ioContent) {
  const auto isJoined = [](SmlPcdataType inType) { return inType == SML_PCDATA_STRING || inType == SML_PCDATA_OPAQUE; };
  if (inPiece.kind != XltTokenKind::kContent || !isJoined(ioType) || !isJoined(inPiece.contentType)) {
    return SML_ERR_BAD_CONTENT;
  }
  if (inPiece.contentType == SML_PCDATA_OPAQUE) ioType = SML_PCDATA_OPAQUE;
  return tyko::orNoMemory(ioContent.append(inPiece.content.view()));
}

SmlResult buildContent(XltDecoder& ioDecoder, SmlPcdata& outValue) {
  XltToken& token = ioDecoder.token;
  SmlPcdataType type = token.contentType;
  tyko::ByteBuffer content = std::move(token.content);
  TYKO_TRY(KX_nextToken(ioDecoder));
  while (!ioDecoder.at(XltTokenKind::kEnd)) {
    TYKO_TRY(concatPCData(type, token, content));
    TYKO_TRY(KX_nextToken(ioDecoder));
  }
  outValue.contentType = type;
  outValue.length = content.size();
  outValue.content = content.release().release();
  return SML_ERR_OK;
}

// The children may stand in the value directly, or inside one MetInf element.
SmlResult KX_buildMetInfMetInfCmd(XltDecoder& ioDecoder, void*& outMetInf) {
  outMetInf = tyko::allocBareRecord(SmlType::kMetInf);
  if (outMetInf == nullptr) return SML_ERR_NO_MEMORY;
  Building metInf{tyko::schemaOf(SmlType::kMetInf), outMetInf};
  bool wrapped = false;
  while (!ioDecoder.at(XltTokenKind::kEnd)) {
    if (ioDecoder.token.tag != kTagMetInf) {
      TYKO_TRY(buildChild(ioDecoder, metInf));
    } else if (ioDecoder.at(XltTokenKind::kStart) && std::exchange(wrapped, true)) {
      return SML_ERR_UNEXPECTED;
    }
    TYKO_TRY(KX_nextToken(ioDecoder));
  }
  if (wrapped) TYKO_TRY(KX_nextEndTag(ioDecoder, SML_ERR_BAD_CONTENT));
  return finish(metInf);
}

SmlResult KX_buildDevInfDevInfCmd(XltDecoder& ioDecoder, void*& outDevInf) {
  if (ioDecoder.token.tag != kTagDevInf) return SML_ERR_UNEXPECTED;
  TYKO_TRY(KX_buildRecord(ioDecoder, SmlType::kDevInf, outDevInf));
  return KX_nextEndTag(ioDecoder, SML_ERR_BAD_CONTENT);
}

SmlResult buildExtension(XltDecoder& ioDecoder, SmlPcdata& outValue) {
  outValue.contentType = SML_PCDATA_EXTENSION;
  outValue.extension = ioDecoder.token.extension;
  if (outValue.extension == SML_EXT_METINF) return KX_buildMetInfMetInfCmd(ioDecoder, outValue.content);
  if (outValue.extension == SML_EXT_DEVINF) return KX_buildDevInfDevInfCmd(ioDecoder, outValue.content);
  if (outValue.extension != SML_EXT_TNDS) return SML_ERR_BAD_EXTENSION;
  tyko::OwnedTndsTree tree;
  TYKO_TRY(KX_buildTndsCmd(ioDecoder, tree));
  outValue.length = SML_TNDS_LENGTH_MARKER;
  outValue.content = tree.release();
  return SML_ERR_OK;
}

SmlResult buildValue(XltDecoder& ioDecoder, XltNesting inNesting, SmlPcdata& outValue) {
  if (ioDecoder.at(XltTokenKind::kEmpty)) return SML_ERR_OK;
  TYKO_TRY(KX_nextToken(ioDecoder));
  if (ioDecoder.at(XltTokenKind::kEnd)) return SML_ERR_OK;
  if (ioDecoder.at(XltTokenKind::kContent)) return buildContent(ioDecoder, outValue);
  return inNesting == XltNesting::kAllowed ? buildExtension(ioDecoder, outValue) : SML_ERR_BAD_CONTENT;
}

}  // namespace

SmlResult KX_buildEmptyElement(XltDecoder& ioDecoder) {
  return ioDecoder.at(XltTokenKind::kEmpty) ? SML_ERR_OK : KX_nextEndTag(ioDecoder);
}

SmlResult KX_buildPCData(XltDecoder& ioDecoder, SmlPcdata*& ioSlot, XltNesting inNesting) {
  if (ioSlot != nullptr) return SML_ERR_UNEXPECTED;
  ioSlot = KX_smlAllocPcdata();
  return ioSlot != nullptr ? buildValue(ioDecoder, inNesting, *ioSlot) : SML_ERR_NO_MEMORY;
}

SmlResult KX_dsbuildMetInfMetInfCmd(XltDecoder& ioDecoder, tyko::OwnedPcdata& outNext) {
  const tyko::OwnedPcdata meta(KX_smlAllocPcdata());
  if (!meta) return SML_ERR_NO_MEMORY;
  TYKO_TRY(buildValue(ioDecoder, XltNesting::kAllowed, *meta));
  const SmlMetInf* metInf = tyko::metInfOf(meta.get());
  outNext.reset(metInf != nullptr && metInf->Anchor != nullptr ? std::exchange(metInf->Anchor->Next, nullptr)
                                                               : nullptr);
  return SML_ERR_OK;
}

SmlResult KX_buildRecord(XltDecoder& ioDecoder, SmlType inType, void*& ioSlot) {
  if (ioSlot != nullptr) return SML_ERR_UNEXPECTED;
  const SmlSchema& schema = tyko::schemaOf(inType);
  const bool isEmpty = ioDecoder.at(XltTokenKind::kEmpty);
  if (isEmpty && schema.whenEmpty == SmlSchema::kRefused) return SML_ERR_UNEXPECTED;
  if (isEmpty && schema.whenEmpty == SmlSchema::kLeftOut) return SML_ERR_OK;

  ioSlot = tyko::allocBareRecord(inType);
  if (ioSlot == nullptr) return SML_ERR_NO_MEMORY;
  if (isEmpty) return SML_ERR_OK;
  if (inType == SmlType::kPcdata) return buildValue(ioDecoder, XltNesting::kAllowed, *static_cast<SmlPcdata*>(ioSlot));

  Building building{schema, ioSlot};
  const bool isGroup = inType == SmlType::kSync || inType == SmlType::kAtomic;
  TYKO_TRY(isGroup ? buildGroup(ioDecoder, building)
                   : KX_forEachChild(ioDecoder, [&] { return buildChild(ioDecoder, building); }));
  return finish(building);
}
