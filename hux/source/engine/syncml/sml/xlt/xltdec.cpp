#include "xltdec.h"

#include "tyko_utl_error.h"
#include "xltbuild.h"

using tyko::ByteReader;
using tyko::OwnedElement;
using tyko::SmlType;

namespace {

SmlResult matchEndTag(XltDecoder& ioDecoder) {
  const XltTagID open = ioDecoder.openTags.pop();
  if (ioDecoder.encoding == SML_ENCODING_WBXML) {
    ioDecoder.token.tag = open;
    return open != kTagNone ? SML_ERR_OK : SML_ERR_WBXML_STRUCTURE;
  }
  if (open == kTagNone) return SML_ERR_UNSPECIFIED;
  return open == ioDecoder.token.tag ? SML_ERR_OK : SML_ERR_UNEXPECTED;
}

SmlResult nextStartTag(XltDecoder& ioDecoder, XltTagID inTag, SmlResult inOtherwise) {
  TYKO_TRY(KX_nextToken(ioDecoder));
  return ioDecoder.at(XltTokenKind::kStart) && ioDecoder.token.tag == inTag ? SML_ERR_OK : inOtherwise;
}

SmlResult buildElement(XltDecoder& ioDecoder, SmlType inType, OwnedElement<>& outStructure) {
  void* record = nullptr;
  const SmlResult result = KX_buildRecord(ioDecoder, inType, record);
  outStructure.reset(record);
  if (result != SML_ERR_OK) outStructure.reset();
  return result;
}

SmlResult readElement(XltDecoder& ioDecoder, SmlProtoElement& outElement, OwnedElement<>& outStructure) {
  if (!std::exchange(ioDecoder.inBody, true)) TYKO_TRY(nextStartTag(ioDecoder, kTagSyncBody, SML_ERR_UNKNOWN_TAG));
  TYKO_TRY(KX_nextToken(ioDecoder));
  const XltTagID tag = ioDecoder.token.tag;
  const bool isEnd = ioDecoder.at(XltTokenKind::kEnd);
  if (tag == kTagFinal) {
    ioDecoder.final = true;
    outElement = SML_PE_FINAL;
    return SML_ERR_OK;
  }
  if (tag == kTagSyncBody && isEnd) {
    TYKO_TRY(KX_nextEndTag(ioDecoder));
    ioDecoder.finished = true;
    return SML_ERR_OK;
  }

  const tyko::XltPEEntry* command = tyko::findCommand(tag);
  if (command == nullptr) return SML_ERR_UNKNOWN_TAG;
  outElement = isEnd ? command->end : command->element;
  if (isEnd) return SML_ERR_OK;
  TYKO_TRY(buildElement(ioDecoder, command->type, outStructure));
  if (command->type == SmlType::kGeneric) tyko::setKind(outStructure.get(), command->element);
  return SML_ERR_OK;
}

}  // namespace

SmlResult KX_xltDecOpen(XltDecoder& ioDecoder, SmlPcdataExtension inVocabulary) {
  ioDecoder.wbxml.vocabulary = ioDecoder.xml.scope.vocabulary = inVocabulary;
  if (ioDecoder.encoding == SML_ENCODING_WBXML) return KX_xltDecWbxmlInit(ioDecoder.wbxml, ioDecoder.input);
  return ioDecoder.encoding == SML_ENCODING_XML ? KX_xltDecXmlInit(ioDecoder.input) : SML_ERR_UNKNOWN_ENCODING;
}

SmlResult KX_nextToken(XltDecoder& ioDecoder) {
  if (std::exchange(ioDecoder.tokenPushedBack, false)) return SML_ERR_OK;
  TYKO_TRY(ioDecoder.encoding == SML_ENCODING_WBXML
               ? KX_xltDecWbxmlNextToken(ioDecoder.wbxml, ioDecoder.input, ioDecoder.token)
               : KX_xltDecXmlNextToken(ioDecoder.xml, ioDecoder.input, ioDecoder.token));
  if (ioDecoder.at(XltTokenKind::kStart) && !ioDecoder.openTags.push(ioDecoder.token.tag)) return SML_ERR_UNEXPECTED;
  return ioDecoder.at(XltTokenKind::kEnd) ? matchEndTag(ioDecoder) : SML_ERR_OK;
}

SmlResult KX_nextEndTag(XltDecoder& ioDecoder, SmlResult inOtherwise) {
  TYKO_TRY(KX_nextToken(ioDecoder));
  return ioDecoder.at(XltTokenKind::kEnd) ? SML_ERR_OK : inOtherwise;
}

SmlResult KX_xltDecInit(SmlEncoding inEncoding, ByteReader& ioInput, tyko::Owned<XltDecoder>& outDecoder,
                        OwnedElement<>& outHeader) {
  auto decoder = tyko::make<XltDecoder>(inEncoding, ioInput);
  if (!decoder) return SML_ERR_NO_MEMORY;
  TYKO_TRY(KX_xltDecOpen(*decoder, SML_EXT_SYNCML));
  TYKO_TRY(nextStartTag(*decoder, kTagSyncML, SML_ERR_UNEXPECTED));
  // Whatever element comes first is read as the header.
  TYKO_TRY(KX_nextToken(*decoder));
  if (!decoder->atElement()) return SML_ERR_UNEXPECTED;
  TYKO_TRY(buildElement(*decoder, SmlType::kSyncHdr, outHeader));
  ioInput = std::exchange(decoder->input, {});
  outDecoder = std::move(decoder);
  return SML_ERR_OK;
}

SmlResult KX_xltDecNext(XltDecoder& ioDecoder, ByteReader& ioInput, SmlProtoElement& outElement,
                        OwnedElement<>& outStructure) {
  outElement = SML_PE_UNDEFINED;
  ioDecoder.input = ioInput;
  TYKO_TRY(readElement(ioDecoder, outElement, outStructure));
  ioInput = std::exchange(ioDecoder.input, {});
  return SML_ERR_OK;
}
