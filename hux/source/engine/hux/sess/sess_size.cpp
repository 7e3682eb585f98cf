#include "sess_size.h"

#include "sess_outgoing.h"
#include "sml.h"
#include "sml_owned.h"
#include "tyko/config.h"
#include "xltwriter.h"

using namespace tyko;

namespace {

// The closing tags of the message, with either its Final or the MoreData of its last item.
constexpr uint32_t kMessageEndSize = 31;

constexpr uint32_t tagsOf(std::string_view inName) { return static_cast<uint32_t>(2 * inName.size() + 5); }

constexpr uint32_t kCdataMarkersSize = std::string_view("<![CDATA[]]>").size();
constexpr uint32_t kMetInfNamespaceSize = std::string_view(" xmlns='syncml:metinf'").size();

// It never shrinks when the value grows, which the search for a chunk's length relies on.
uint32_t contentSizeOf(const SmlPcdata& inValue) {
  const std::string_view text = textOf(&inValue);
  const bool usesCdata = TYKO_Config_getPCDataOpaqueAsCDATA();
  const bool isVerbatim = TYKO_Config_getEncodeWBXMLMsg() ||
                          (usesCdata && inValue.contentType == SML_PCDATA_OPAQUE && KX_xmlFitsCdata(text));
  return inValue.length + (usesCdata ? kCdataMarkersSize : 0) + (isVerbatim ? 0 : KX_xmlEscapeGrowth(text));
}

uint32_t sizeOf(std::string_view inName, const SmlPcdata* inValue) {
  return inValue != nullptr ? tagsOf(inName) + contentSizeOf(*inValue) : 0;
}

uint32_t sizeOfMetaField(std::string_view inName, const SmlPcdata* inValue) {
  return inValue != nullptr ? sizeOf(inName, inValue) + kMetInfNamespaceSize : 0;
}

uint32_t calcSizeOfMeta(const SmlPcdata* inMeta) {
  const SmlMetInf* meta = metInfOf(inMeta);
  if (meta == nullptr) return 0;
  return tagsOf("Meta") + sizeOfMetaField("Format", meta->Format) + sizeOfMetaField("Type", meta->Type) +
         sizeOfMetaField("MaxMsgSize", meta->MaxMsgSize) + sizeOfMetaField("MaxObjSize", meta->MaxObjSize) +
         sizeOfMetaField("Size", meta->Size) + sizeOfMetaField("NextNonce", meta->NextNonce);
}

uint32_t calcSizeOfTargetOrSource(const SmlSource* inSource) {
  if (inSource == nullptr) return 0;
  return tagsOf("Source") + sizeOf("LocURI", inSource->LocURI) + sizeOf("LocName", inSource->LocName);
}

uint32_t calcSizeOfRefList(std::string_view inName, const SmlRefList* inList) {
  uint32_t size = 0;
  for (; inList != nullptr; inList = inList->next) size += sizeOf(inName, inList->ref);
  return size;
}

uint32_t calcSizeOfItemList(const SmlItemList* inList) {
  uint32_t size = 0;
  for (; inList != nullptr; inList = inList->next) size += SESS_calcSizeOfItem(*inList->item);
  return size;
}

}  // namespace

uint32_t getAvailableBuffer(const SESS_SessionData& inSession) {
  // The workspace has the client's own maximum size, so the part beyond the server's is out of bounds.
  const auto ownMax = static_cast<uint32_t>(TYKO_Config_getMaxMsgSize());
  const uint32_t serverMax = inSession.serverMaxMsgSize;
  const uint32_t reserved = kMessageEndSize + (serverMax != 0 && serverMax < ownMax ? ownMax - serverMax : 0);
  const uint32_t free = KX_smlGetFreeBuffer(inSession.instanceId);
  return free > reserved ? free - reserved : 0;
}

uint32_t SESS_calcSizeOfStatus(const SmlStatus& inStatus) {
  const uint32_t challenge = inStatus.Chal != nullptr ? calcSizeOfMeta(inStatus.Chal->Meta) : 0;
  return tagsOf("Status") + sizeOf("CmdID", inStatus.CmdID) + sizeOf("MsgRef", inStatus.MsgRef) +
         sizeOf("CmdRef", inStatus.CmdRef) + sizeOf("Cmd", inStatus.Cmd) +
         calcSizeOfRefList("TargetRef", inStatus.targetRefs) + calcSizeOfRefList("SourceRef", inStatus.sourceRefs) +
         challenge + sizeOf("Data", inStatus.Data) + calcSizeOfItemList(inStatus.items);
}

uint32_t SESS_calcSizeOfResults(const SmlResults& inResults) {
  return tagsOf("Results") + sizeOf("CmdID", inResults.CmdID) + sizeOf("MsgRef", inResults.MsgRef) +
         sizeOf("CmdRef", inResults.CmdRef) + calcSizeOfMeta(inResults.Meta) +
         sizeOf("TargetRef", inResults.TargetRef) + sizeOf("SourceRef", inResults.SourceRef) +
         calcSizeOfItemList(inResults.items);
}

uint32_t SESS_calcSizeOfItem(const SmlItem& inItem) {
  return tagsOf("Item") + calcSizeOfTargetOrSource(inItem.Target) + calcSizeOfTargetOrSource(inItem.Source) +
         calcSizeOfMeta(inItem.Meta) + sizeOf("Data", inItem.Data);
}

uint32_t SESS_calcSizeOfAlert(uint32_t inCmdId, uint32_t inCode, const char* inTarget) {
  SESS_OutNumber cmdId, code;
  SESS_OutAddress target;
  const uint32_t item = inTarget != nullptr ? tagsOf("Item") + calcSizeOfTargetOrSource(target.uri(inTarget)) : 0;
  return tagsOf("Alert") + sizeOf("CmdID", cmdId.iu32ToPcdata(inCmdId)) + sizeOf("Data", code.iu32ToPcdata(inCode)) +
         item;
}
