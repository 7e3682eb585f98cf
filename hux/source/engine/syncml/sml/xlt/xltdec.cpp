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

bool readsUtf8Form(const XltDecoder& inDecoder) {
  return inDecoder.encoding == SML_ENCODING_XML && inDecoder.xmlEncoding == XltXmlEncoding::kLatin1;
}

// Checks the bytes of the input that came since the last step, so that no step reads a byte unchecked.
SmlResult checkNewBytes(XltDecoder& ioDecoder, ByteReader inInput) {
  if (ioDecoder.encoding != SML_ENCODING_XML || inInput.remaining() <= ioDecoder.inputChecked) return SML_ERR_OK;
  const std::string_view fresh = inInput.restText().substr(ioDecoder.inputChecked);
  ioDecoder.inputChecked = inInput.remaining();
  return KX_xltDecXmlCheck(ioDecoder.xmlEncoding, fresh, readsUtf8Form(ioDecoder) ? &ioDecoder.utf8 : nullptr);
}

SmlResult beginStep(XltDecoder& ioDecoder, ByteReader inInput) {
  TYKO_TRY(checkNewBytes(ioDecoder, inInput));
  ioDecoder.input = readsUtf8Form(ioDecoder) ? ByteReader(ioDecoder.utf8.view().substr(ioDecoder.utf8Read)) : inInput;
  return SML_ERR_OK;
}

// What is left of the input once the step has read what it read.
ByteReader endStep(XltDecoder& ioDecoder, ByteReader inInput) {
  const ByteReader read = std::exchange(ioDecoder.input, {});
  if (!readsUtf8Form(ioDecoder)) {
    ioDecoder.inputChecked -= std::min<uint64_t>(ioDecoder.inputChecked, inInput.remaining() - read.remaining());
    return read;
  }
  // Each character of the UTF-8 form stands for one byte of Latin-1.
  const std::string_view text = ioDecoder.utf8.view().substr(ioDecoder.utf8Read);
  const size_t textRead = text.size() - read.remaining();
  const auto count = static_cast<size_t>(std::ranges::count_if(
      text.substr(0, textRead), [](char inChar) { return (static_cast<uint8_t>(inChar) & 0xC0) != 0x80; }));
  const size_t bytes = count + static_cast<size_t>(std::exchange(ioDecoder.inputSkipped, 0));
  ioDecoder.utf8Read += static_cast<uint32_t>(textRead);
  ioDecoder.inputChecked -= std::min<uint64_t>(ioDecoder.inputChecked, bytes);
  inInput.takeUpTo(bytes);
  return inInput;
}

// Reads the declaration, checks the whole input, and reads the rest of the prolog from the bytes or their UTF-8 form.
SmlResult openXml(XltDecoder& ioDecoder) {
  const ByteReader whole = ioDecoder.input;
  TYKO_TRY(KX_xltDecXmlDeclaration(ioDecoder.input, &ioDecoder.xmlEncoding));
  const size_t declarationSize = whole.remaining() - ioDecoder.input.remaining();
  TYKO_TRY(KX_xltDecXmlCheck(ioDecoder.xmlEncoding, whole.restText().substr(0, declarationSize), nullptr));
  TYKO_TRY(checkNewBytes(ioDecoder, ioDecoder.input));
  ioDecoder.inputChecked = whole.remaining();
  if (readsUtf8Form(ioDecoder)) {
    ioDecoder.inputSkipped = declarationSize;
    ioDecoder.input = ByteReader(ioDecoder.utf8.view());
  }
  return KX_xltDecXmlInit(ioDecoder.input);
}

}  // namespace

SmlResult KX_xltDecOpen(XltDecoder& ioDecoder, SmlPcdataExtension inVocabulary) {
  ioDecoder.wbxml.vocabulary = ioDecoder.xml.scope.vocabulary = inVocabulary;
  if (ioDecoder.encoding == SML_ENCODING_WBXML) return KX_xltDecWbxmlInit(ioDecoder.wbxml, ioDecoder.input);
  return ioDecoder.encoding == SML_ENCODING_XML ? openXml(ioDecoder) : SML_ERR_UNKNOWN_ENCODING;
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
  ioInput = endStep(*decoder, ioInput);
  outDecoder = std::move(decoder);
  return SML_ERR_OK;
}

SmlResult KX_xltDecNext(XltDecoder& ioDecoder, ByteReader& ioInput, SmlProtoElement& outElement,
                        OwnedElement<>& outStructure) {
  outElement = SML_PE_UNDEFINED;
  TYKO_TRY(beginStep(ioDecoder, ioInput));
  TYKO_TRY(readElement(ioDecoder, outElement, outStructure));
  ioInput = endStep(ioDecoder, ioInput);
  return SML_ERR_OK;
}
