#include "xltenc.h"

#include "sml_owned.h"
#include "tyko/config.h"
#include "tyko_utl_error.h"

using tyko::ByteWriter;
using tyko::SmlField;
using tyko::SmlType;

namespace {

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr size_t kMaxDevInfDocumentSize = 12000;

bool isWbxml(const XltBufMgr& inState) { return inState.document.encoding == SML_ENCODING_WBXML; }

SmlResult absent(bool inRequired) { return inRequired ? SML_ERR_MISSING_ELEMENT : SML_ERR_OK; }

SmlResult writeDevInfDocument(const void* inDevInf, SmlVersion inVersion, ByteWriter& ioOutput) {
  XltBufMgr state{ioOutput, {SML_ENCODING_WBXML, inVersion}};
  TYKO_TRY(KX_wbxmlWriteHeader(0, KX_getVersionNames(inVersion).devInfFpi, state));
  return KX_xltEncBlock(kTagDevInf, SmlType::kDevInf, true, inDevInf, state);
}

// In WBXML a DevInf is a document of its own inside opaque data. Its length comes first, so it is walked twice.
SmlResult KX_subdtdEncWBXML(const void* inDevInf, XltBufMgr& ioState) {
  ByteWriter counter = ioState.sizeOnly ? ByteWriter::counting() : ByteWriter::counting(kMaxDevInfDocumentSize);
  TYKO_TRY(writeDevInfDocument(inDevInf, ioState.document.version, counter));
  TYKO_TRY(KX_wbxmlStartOpaque(static_cast<uint32_t>(counter.written()), ioState));
  return writeDevInfDocument(inDevInf, ioState.document.version, ioState.output);
}

SmlResult KX_xltBuildExtention(const SmlPcdata& inValue, bool inRequired, XltBufMgr& ioState) {
  if (inValue.extension != SML_EXT_METINF && inValue.extension != SML_EXT_DEVINF) return SML_ERR_BAD_EXTENSION;
  if (inValue.content == nullptr) return absent(inRequired);
  // MetInf's children stand directly in the value.
  if (inValue.extension == SML_EXT_METINF) {
    return KX_xltEncFields(kTagMetInf, SmlType::kMetInf, inValue.content, ioState);
  }
  if (isWbxml(ioState)) return KX_subdtdEncWBXML(inValue.content, ioState);
  return KX_xltEncBlock(kTagDevInf, SmlType::kDevInf, true, inValue.content, ioState);
}

// An inline string ends at its first NUL, so a text that holds one goes whole as opaque data.
SmlResult writeWbxmlContent(const SmlPcdata& inValue, XltBufMgr& ioState) {
  const std::string_view bytes = tyko::textOf(&inValue);
  const bool isInline = inValue.contentType == SML_PCDATA_STRING && bytes.find('\0') == std::string_view::npos;
  return KX_wbxmlWriteTypeToBuffer(bytes, isInline ? WbxmlWriteType::kInlineString : WbxmlWriteType::kOpaque, ioState);
}

SmlResult writeXmlContent(const SmlPcdata& inValue, XltBufMgr& ioState) {
  const bool asCdata = inValue.contentType == SML_PCDATA_CDATA ||
                       (inValue.contentType == SML_PCDATA_OPAQUE && TYKO_Config_getPCDataOpaqueAsCDATA());
  return asCdata ? KX_xmlWriteCdata(tyko::textOf(&inValue), ioState) : KX_xmlWriteText(tyko::textOf(&inValue), ioState);
}

SmlResult KX_xltEncPcdata(const SmlPcdata& inValue, bool inRequired, XltBufMgr& ioState) {
  switch (inValue.contentType) {
    case SML_PCDATA_STRING:
    case SML_PCDATA_OPAQUE:
    case SML_PCDATA_CDATA:
      if (inValue.content == nullptr && inValue.length != 0) return SML_ERR_BAD_PCDATA_TYPE;
      return isWbxml(ioState) ? writeWbxmlContent(inValue, ioState) : writeXmlContent(inValue, ioState);
    case SML_PCDATA_EXTENSION:
      return KX_xltBuildExtention(inValue, inRequired, ioState);
    case SML_PCDATA_UNDEFINED:
      if (inValue.extension == SML_EXT_SYNCML && inValue.length == 0 && inValue.content == nullptr) return SML_ERR_OK;
  }
  return SML_ERR_BAD_PCDATA_TYPE;
}

SmlResult KX_xltEncList(const SmlField& inField, const void* inList, XltBufMgr& ioState) {
  if (inList == nullptr) return absent(inField.has(SmlField::kNeededToWrite));
  for (const void* link = inList; link != nullptr; link = tyko::nextOf(link)) {
    TYKO_TRY(KX_xltEncBlock(inField.tag, inField.type, false, tyko::elementOf(link), ioState));
  }
  return SML_ERR_OK;
}

bool isWrittenIn(XltTagID inParent, const SmlField& inField) {
  if (inField.has(SmlField::kNotWrittenInAddOrCopy) && (inParent == kTagAdd || inParent == kTagCopy)) return false;
  if (inField.has(SmlField::kNotWrittenInReplace) && inParent == kTagReplace) return false;
  return !inField.has(SmlField::kNotWritten);
}

bool isFlagSet(const SmlField& inField, const void* inRecord) {
  if (inField.shape == SmlField::kFlag) return (tyko::loadAt<SmlFlags>(inRecord, inField.offset) & inField.flag) != 0;
  const auto* value = static_cast<const SmlPcdata*>(tyko::pointerIn(inRecord, inField));
  return value != nullptr && (value->contentType == SML_PCDATA_OPAQUE || value->contentType == SML_PCDATA_EXTENSION);
}

SmlResult writeField(const SmlField& inField, const void* inRecord, XltBufMgr& ioState) {
  if (inField.shape == SmlField::kFlag || inField.has(SmlField::kWrittenAsFlag)) {
    return isFlagSet(inField, inRecord) ? KX_xltGenerateTag(inField.tag, XltTagKind::kEmpty, ioState) : SML_ERR_OK;
  }
  const void* child = tyko::pointerIn(inRecord, inField);
  if (inField.shape == SmlField::kList) return KX_xltEncList(inField, child, ioState);
  return KX_xltEncBlock(inField.tag, inField.type, inField.has(SmlField::kNeededToWrite), child, ioState);
}

SmlResult writeCommand(SmlProtoElement inElement, const void* inRecord, XltBufMgr& ioState) {
  const tyko::XltPEEntry* command = tyko::findCommand(inElement);
  if (command == nullptr) return SML_ERR_UNKNOWN_TAG;
  if (inElement == command->end) return KX_xltGenerateTag(command->tag, XltTagKind::kEnd, ioState);
  if (command->end == SML_PE_UNDEFINED) return KX_xltEncBlock(command->tag, command->type, true, inRecord, ioState);
  if (inRecord == nullptr) return SML_ERR_MISSING_ELEMENT;
  TYKO_TRY(KX_xltGenerateTag(command->tag, XltTagKind::kStart, ioState));
  return KX_xltEncFields(command->tag, command->type, inRecord, ioState);
}

SmlResult appendTo(XltDocument& ioDocument, SmlProtoElement inElement, const void* inRecord, ByteWriter& ioOutput,
                   bool inSizeOnly) {
  XltBufMgr state{ioOutput, ioDocument, inSizeOnly};
  TYKO_TRY(writeCommand(inElement, inRecord, state));
  ioDocument = state.document;
  return SML_ERR_OK;
}

}  // namespace

SmlResult KX_xltEncFields(XltTagID inParent, SmlType inType, const void* inRecord, XltBufMgr& ioState) {
  for (const SmlField& field : tyko::schemaOf(inType).fields) {
    if (isWrittenIn(inParent, field)) TYKO_TRY(writeField(field, inRecord, ioState));
  }
  return SML_ERR_OK;
}

SmlResult KX_xltEncBlock(XltTagID inTag, SmlType inType, bool inRequired, const void* inRecord, XltBufMgr& ioState) {
  if (inRecord == nullptr) return absent(inRequired);
  TYKO_TRY(KX_xltGenerateTag(inTag, XltTagKind::kStart, ioState));
  const SmlPcdataExtension outer = std::exchange(ioState.enclosing, KX_getExtById(inTag));
  TYKO_TRY(inType == SmlType::kPcdata ? KX_xltEncPcdata(*static_cast<const SmlPcdata*>(inRecord), inRequired, ioState)
                                      : KX_xltEncFields(inTag, inType, inRecord, ioState));
  ioState.enclosing = outer;
  return KX_xltGenerateTag(inTag, XltTagKind::kEnd, ioState);
}

SmlResult KX_xltEncInit(SmlEncoding inEncoding, SmlVersion inVersion, const SmlSyncHdr* inHeader, ByteWriter& ioOutput,
                        std::optional<XltEncoder>& outEncoder) {
  outEncoder.reset();
  if (inEncoding != SML_ENCODING_WBXML && inEncoding != SML_ENCODING_XML) return SML_ERR_UNKNOWN_ENCODING;
  XltBufMgr state{ioOutput, {inEncoding, inVersion}};
  const XltVersionNames& names = KX_getVersionNames(inVersion);
  TYKO_TRY(isWbxml(state) ? KX_wbxmlWriteHeader(names.publicId, names.fpi, state)
                          : KX_xltAddToBuffer(kXmlDeclaration, state));
  TYKO_TRY(KX_xltGenerateTag(kTagSyncML, XltTagKind::kStart, state));
  TYKO_TRY(KX_xltEncBlock(kTagSyncHdr, SmlType::kSyncHdr, true, inHeader, state));
  TYKO_TRY(KX_xltGenerateTag(kTagSyncBody, XltTagKind::kStart, state));
  outEncoder = XltEncoder{state.document};
  return SML_ERR_OK;
}

SmlResult KX_xltEncAppend(XltEncoder& ioEncoder, SmlProtoElement inElement, const void* inCommand,
                          ByteWriter& ioOutput) {
  if (!ioEncoder.evaluation) return appendTo(ioEncoder.document, inElement, inCommand, ioOutput, false);
  ByteWriter counter = ByteWriter::counting();
  TYKO_TRY(appendTo(ioEncoder.evaluation->document, inElement, inCommand, counter, true));
  ioEncoder.evaluation->size += counter.written();
  return SML_ERR_OK;
}

SmlResult KX_xltEncTerminate(const XltEncoder& inEncoder, bool inFinal, ByteWriter& ioOutput) {
  XltBufMgr state{ioOutput, inEncoder.document};
  if (inFinal) TYKO_TRY(KX_xltGenerateTag(kTagFinal, XltTagKind::kEmpty, state));
  TYKO_TRY(KX_xltGenerateTag(kTagSyncBody, XltTagKind::kEnd, state));
  return KX_xltGenerateTag(kTagSyncML, XltTagKind::kEnd, state);
}

SmlResult KX_xltStartEvaluation(XltEncoder& ioEncoder) {
  if (ioEncoder.evaluation) return SML_ERR_WRONG_USE;
  ioEncoder.evaluation = XltSpaceEvaluation{ioEncoder.document};
  return SML_ERR_OK;
}

SmlResult KX_xltEndEvaluation(XltEncoder& ioEncoder, uint32_t inFree, int32_t* outFree) {
  if (!ioEncoder.evaluation) return SML_ERR_WRONG_USE;
  const int64_t needed = static_cast<int64_t>(ioEncoder.evaluation->size) + ioEncoder.evaluation->document.endTagSize;
  *outFree = static_cast<int32_t>(std::clamp<int64_t>(inFree - needed, INT32_MIN, INT32_MAX));
  ioEncoder.evaluation.reset();
  return SML_ERR_OK;
}
