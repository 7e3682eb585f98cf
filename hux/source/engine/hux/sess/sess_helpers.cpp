#include "sess_helpers.h"

#include "sess_utils.h"
#include "tyko_client_pl_huxdebug.h"

using namespace tyko;

namespace {

struct StatusOfCode {
  TYKO_Error code;
  uint16_t status;
};

constexpr StatusOfCode kStatusMap[] = {
    {TYKO_ERR_OK, kStatusOk},
    {TYKO_ERR_UNSPECIFIED, kStatusCommandFailed},
    {TYKO_ERR_NO_MEMORY, kStatusCommandFailed},
    {TYKO_ERR_BUFFER_OVERFLOW, kStatusCommandFailed},
    {TYKO_ERR_INVALID_INPUT, kStatusCommandFailed},
    {TYKO_ERR_NODE_EXISTS, kStatusAlreadyExists},
    {TYKO_ERR_NODE_MISSING, kStatusNotFound},
    {TYKO_ERR_PARENT_MISSING, kStatusNotFound},
    {TYKO_ERR_LEAF_NODE, kStatusNotAllowed},
    {TYKO_ERR_INTERIOR_NODE, kStatusNotAllowed},
    {TYKO_ERR_UNKNOWN_PROPERTY, kStatusNotSupported},
    {TYKO_ERR_PERMANENT_NODE, kStatusNotAllowed},
    {TYKO_ERR_NOT_ALLOWED, kStatusNotAllowed},
    {TYKO_ERR_SESSION_STOPPED, kStatusCommandFailed},
    {TYKO_ERR_FORBIDDEN, kStatusForbidden},
    {TYKO_ERR_PROPERTY_NOT_REPLACEABLE, kStatusNotAllowed},
    {TYKO_ERR_ACL_DENIED, kStatusPermissionDenied},
    {TYKO_ERR_NO_READ_HANDLER, kStatusForbidden},
    {TYKO_ERR_NO_WRITE_HANDLER, kStatusForbidden},
    {TYKO_ERR_NO_EXEC_HANDLER, kStatusForbidden},
    {TYKO_ERR_NOT_SUPPORTED, kStatusNotSupported},
    {TYKO_ERR_STATUS_ALREADY_SET, kStatusOk},
    {TYKO_ERR_OBJECT_TOO_LARGE, kStatusTooLarge},
    {SML_ERR_UNKNOWN_PROTO_ELEMENT, kStatusNotFound},
    {SML_ERR_BAD_CONTENT, kStatusCommandFailed},
    {TYKO_ERR_DELIVERED_NOT_PROCESSED, kStatusDeliveredNotProcessed},
};

uint32_t statusOf(TYKO_Error inCode) {
  if (isSynchronousExec(inCode)) return static_cast<uint32_t>(inCode - TYKO_ERR_SYNCML_STATUS_BASE);
  for (const StatusOfCode& row : kStatusMap) {
    if (row.code == inCode) return row.status;
  }
  HUX_TRACE_ALWAYS("Mapping unexpected error code 0x%x\n", inCode);
  return kStatusCommandFailed;
}

void overlay(SessMetaView& ioView, const std::optional<SessMeta>& inMeta) {
  if (!inMeta) return;
  if (inMeta->maxMsgSize != 0) ioView.maxMsgSize = inMeta->maxMsgSize;
  if (inMeta->maxObjSize != 0) ioView.maxObjSize = inMeta->maxObjSize;
  if (inMeta->size != 0) ioView.size = inMeta->size;
  if (inMeta->type) ioView.type = inMeta->type.get();
  if (inMeta->format) ioView.format = inMeta->format.get();
  if (inMeta->nextNonce) ioView.nextNonce = inMeta->nextNonce.get();
  if (inMeta->anchorNext) ioView.anchorNext = inMeta->anchorNext.get();
  if (inMeta->anchorLast) ioView.anchorLast = inMeta->anchorLast.get();
}

}  // namespace

SessMetaView SESS_combineMeta(const std::optional<SessMeta>& inCmdMeta, const std::optional<SessMeta>& inItemMeta) {
  SessMetaView view;
  overlay(view, inCmdMeta);
  overlay(view, inItemMeta);
  return view;
}

bool SESS_UTIL_isSuccessRange(uint32_t inCode) {
  const bool carriesStatus = inCode <= INT16_MAX && isSynchronousExec(static_cast<TYKO_Error>(inCode));
  const uint32_t hundreds = (carriesStatus ? inCode - TYKO_ERR_SYNCML_STATUS_BASE : inCode) / 100;
  return hundreds == 2 || hundreds == 12;
}

void SESS_mapErrorCodeToSyncML(TYKO_Error inCode, SessItem& outItem) { outItem.resultCode = statusOf(inCode); }

void setResultCodes(SessItems& ioItems, uint32_t inStatus) {
  for (SessItem& item : ioItems) {
    if (item.resultCode == kStatusUndecided) item.resultCode = inStatus;
  }
}

const char* parseURI(std::string_view inUri) {
  // An option needs a node before it, so the first character never begins one.
  for (size_t at = inUri.size(); at > 1 && inUri[at - 1] != '/'; --at) {
    const std::string_view rest = inUri.substr(at - 1);
    if (rest.starts_with(kPropertyOption) || rest.starts_with(kListOption)) return rest.data();
  }
  return nullptr;
}

void decodeRFC2396format(char* outText, const char* inText) {
  while (*inText != '\0') {
    const char next = *inText++;
    uint32_t byte = 0;
    if (next != '%') {
      *outText++ = next == '+' ? ' ' : next;
    } else if (*inText != '\0' && hexToIU32({inText, 2}, byte)) {
      *outText++ = static_cast<char>(byte);
      inText += 2;
    } else {
      *outText++ = next;
      if (*inText != '\0') *outText++ = *inText++;
    }
  }
  *outText = '\0';
}
