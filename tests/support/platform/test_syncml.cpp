/*
 * Builds SyncML messages and takes them through the toolkit by two routes. The direct one decodes
 * bytes into a list of owned elements, encodes such a list back into bytes, or chains the two. The
 * other copies bytes into an instance's workspace, has them processed and records the names of the
 * callbacks that ran. Where no engine runs, a BareToolkit has to be created before the instance
 * and outlive it. Failures of both routes come back as result codes, except that take() returns a
 * text.
 */
#include "test_syncml.h"

#include <algorithm>

#include "sml_context.h"
#include "test_bytes.h"
#include "tyko_client_pl_global.h"
#include "tyko_utl_dynarray.h"
#include "tyko_utl_error.h"
#include "xltdec.h"
#include "xltenc.h"

namespace tyko::test {
namespace {

// Fills outMessage as it goes, so a failure halfway leaves the elements read until then, with
// final still false. The Final element is not listed, since the flag stands for it.
SmlResult decodeInto(ByteReader inInput, SmlEncoding inEncoding, DecodedMessage& outMessage) {
  Owned<XltDecoder> decoder;
  TYKO_TRY(KX_xltDecInit(inEncoding, inInput, decoder, outMessage.header));
  while (!decoder->finished) {
    DecodedElement next{};
    TYKO_TRY(KX_xltDecNext(*decoder, inInput, next.element, next.structure));
    if (next.element != SML_PE_FINAL && !decoder->finished) outMessage.elements.push_back(std::move(next));
  }
  outMessage.final = decoder->final;
  return SML_ERR_OK;
}

SmlResult encodeInto(const DecodedMessage& inMessage, SmlEncoding inEncoding, SmlVersion inVersion,
                     ByteWriter& ioOutput) {
  std::optional<XltEncoder> encoder;
  TYKO_TRY(KX_xltEncInit(inEncoding, inVersion, static_cast<SmlSyncHdr*>(inMessage.header.get()), ioOutput, encoder));
  for (const DecodedElement& next : inMessage.elements) {
    TYKO_TRY(KX_xltEncAppend(*encoder, next.element, next.structure.get(), ioOutput));
  }
  return KX_xltEncTerminate(*encoder, inMessage.final, ioOutput);
}

// Keeps a view of the name, not a copy, so callers must pass string literals. A slot without data
// leaves inStructure null. The result of the free becomes the callback's own.
SmlResult note(void* ioInstance, std::string_view inName, void* inStructure = nullptr) {
  static_cast<ToolkitInstance*>(ioInstance)->calls.push_back(inName);
  return KX_smlFreeProtoElement(inStructure);
}

}  // namespace

std::string xmlMessage(std::string_view inBody) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><SyncML xmlns='SYNCML:SYNCML1.2'><SyncHdr><VerDTD>1.2</VerDTD>)"
         "<VerProto>DM/1.2</VerProto><SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>a</LocURI></Target>"
         "<Source><LocURI>b</LocURI></Source></SyncHdr><SyncBody>" +
         std::string(inBody) + "</SyncBody></SyncML>";
}

// The 1D is the length of the string table: 29 bytes, exactly the identifier that follows, without
// a closing zero. Change both together. The last two bytes close SyncBody and SyncML.
std::string wbxmlMessage(std::string_view inBody) {
  return fromHex("02 A4 01 6A 1D") + "-//SYNCML//DTD SyncML 1.2//EN" +
         fromHex(
             "6D 6C 71 03 31 2E 32 00 01 72 03 44 4D 2F 31 2E 32 00 01 65 03 31 00 01 5B 03 31 00 01"
             "6E 57 03 61 00 01 01 67 57 03 62 00 01 01 01 6B") +
         std::string(inBody) + fromHex("01 01");
}

DecodedMessage decodeMessage(std::string_view inBytes, SmlEncoding inEncoding) {
  // A block of the exact size, so that the address sanitizer sees a read past the end.
  const std::vector<uint8_t> bytes(inBytes.begin(), inBytes.end());
  DecodedMessage message;
  message.result = decodeInto(ByteReader(bytes), inEncoding, message);
  return message;
}

// Encodes twice: a counting writer finds the size, then a block of exactly that size takes the
// bytes. If the count fails, bytes stays empty.
EncodedMessage encodeMessage(const DecodedMessage& inMessage, SmlEncoding inEncoding, SmlVersion inVersion) {
  ByteWriter counter = ByteWriter::counting();
  if (const SmlResult result = encodeInto(inMessage, inEncoding, inVersion, counter)) return {result};
  std::vector<uint8_t> bytes(counter.written());
  ByteWriter output(bytes);
  const SmlResult result = encodeInto(inMessage, inEncoding, inVersion, output);
  return {result, std::string(asText(bytes))};
}

EncodedMessage transcode(std::string_view inBytes, SmlEncoding inFrom, SmlEncoding inTo, SmlVersion inVersion) {
  const DecodedMessage message = decodeMessage(inBytes, inFrom);
  return message.result == SML_ERR_OK ? encodeMessage(message, inTo, inVersion) : EncodedMessage{message.result};
}

BareToolkit::BareToolkit() {
  TYKO_Client_PL_Global_set(TYKO_UTL_DynArray_create());
  SML_Context_create();
  const SmlOptions options{};
  KX_smlInit(&options);
}

// The array has to be fetched from the global before the reset, and goes after the context table
// that was created on top of it.
BareToolkit::~BareToolkit() {
  SML_Context_destroy();
  TYKO_UTL_DynArray_destroy(static_cast<TYKO_UTL_DynArray*>(TYKO_Client_PL_Global_get()));
  TYKO_Client_PL_Global_reset();
}

// Registers its own address as the callbacks' user pointer, so the object must stay where it is. A
// failure shows only in created.
ToolkitInstance::ToolkitInstance(SmlEncoding inEncoding, uint32_t inWorkspaceSize, const char* inName) {
  const SmlCallbacks slots = callbacks();
  const SmlInstanceOptions options{inEncoding, inWorkspaceSize, inName};
  created = KX_smlInitInstance(&slots, &options, this, &id);
}

// The parameter pack lets one lambda fit slots with a data pointer and slots without. endMessage
// passes a bool instead and needs its own.
SmlCallbacks ToolkitInstance::callbacks() {
  SmlCallbacks slots{};
#define NOTE(slot) \
  slots.slot = [](SmlInstanceId, void* ioSelf, auto*... inData) { return note(ioSelf, #slot, inData...); }
  NOTE(startMessage), NOTE(startSync), NOTE(endSync), NOTE(startAtomic), NOTE(endAtomic), NOTE(startSequence);
  NOTE(endSequence), NOTE(addCmd), NOTE(alertCmd), NOTE(deleteCmd), NOTE(getCmd), NOTE(putCmd), NOTE(mapCmd);
  NOTE(resultsCmd), NOTE(statusCmd), NOTE(replaceCmd), NOTE(copyCmd), NOTE(execCmd), NOTE(searchCmd);
#undef NOTE
  slots.endMessage = [](SmlInstanceId, void* ioSelf, bool inFinal) { return note(ioSelf, inFinal ? "final" : "end"); };
  return slots;
}

SmlResult ToolkitInstance::process(std::string_view inBytes, SmlProcessMode inMode) {
  calls.clear();
  uint8_t* firstFree = nullptr;
  uint32_t freeSize = 0;
  TYKO_TRY(KX_smlLockWriteBuffer(id, &firstFree, &freeSize));
  // The copy is cut to the free space, but the unlock names the full size: with 4 bytes free, 10
  // bytes copy 4 and report 10.
  TYKO_PL_memcpy(firstFree, inBytes.data(), std::min<size_t>(inBytes.size(), freeSize));
  TYKO_TRY(KX_smlUnlockWriteBuffer(id, static_cast<uint32_t>(inBytes.size())));
  return KX_smlProcessData(id, inMode);
}

std::string ToolkitInstance::take() {
  uint8_t* data = nullptr;
  uint32_t used = 0;
  if (KX_smlLockReadBuffer(id, &data, &used) != SML_ERR_OK) return "(the workspace cannot be locked)";
  std::string bytes(data, data + used);
  KX_smlUnlockReadBuffer(id, used);
  return bytes;
}

}  // namespace tyko::test
