// What each state of the download makes of a response header.
#include <algorithm>

#include "omadl_state.h"
#include "tyko/config.h"
#include "tyko_downloader.h"
#include "tyko_utl_logger.h"

namespace tyko::dl {
namespace {

using http::ResponseHeader;

// The one line at the default level of a download that a response ends: what went wrong, with which URL.
void logFailure(const DlState& inState, const char* inWhat, uint32_t inStatus) {
  TYKO_LOG(DOWNLOAD, ERROR, "The download from %s failed: %s (HTTP status %u)\n",
           http::LoggedUrl(orEmpty(currentURL(inState))).c_str(), inWhat, inStatus);
}

// A response can end the download while the step that read it has succeeded.
TYKO_Error endOnResponse(DlState& ioState, TYKO_Error inError) {
  completeSession(ioState, inError);
  return TYKO_ERR_OK;
}

bool isAccepted(const DlState& inState, uint32_t inStatus) {
  return inStatus == http::kStatusOk || (inStatus == http::kStatusPartialContent && inState.offset > 0);
}

const char* whatStatusSays(const DlState& inState, uint32_t inStatus) {
  if (inStatus != http::kStatusUnauthorized) return "unexpected status";
  return sendsLogin(inState) ? "the server refused the device's HTTP credentials (Basic)"
                             : "the server refused the device's HTTP credentials (none)";
}

TYKO_Error errorOfStatus(uint32_t inStatus) {
  return inStatus == http::kStatusUnauthorized ? TYKO_ERR_AUTHENTICATION_FAILED : TYKO_ERR_COMMS_HTTP_ERROR;
}

// False when the download has gone back to byte 0 for that reason before.
bool restartFromScratch(DlState& ioState) {
  HUX_TRACE(DOWNLOAD, "Got object changed from server, restarting object download from scratch!\n");
  forgetResumePoint(ioState);
  return !std::exchange(ioState.restarted, true);
}

bool checkIfDDContentType(const ResponseHeader& inHeader) {
  const auto field = inHeader.field("Content-Type:");
  if (!field) {
    HUX_TRACE(DOWNLOAD, "Content-Type field is missing from HTTP response header\n");
    return false;
  }
  const std::string_view type = trimBlanks(*field);
  const bool isDD = type.starts_with("application/vnd.oma.dd+xml") || type.starts_with("application/vnd.oma.dd2+xml");
  HUX_TRACE(DOWNLOAD, "Content Type is %sa DD content type\n", isDD ? "" : "not ");
  return isDD;
}

TYKO_Error askForConfirmation(DlState& ioState) {
  closeCurrConn(ioState);
  return TYKO_Downloader_confirmDownload() ? startDownloadObject(ioState) : TYKO_ERR_OK;
}

// Without a descriptor the object's size is what its first response announces, plus the bytes that it leaves out.
bool takeSizeFromHeader(DlState& ioState, const ResponseHeader& inHeader) {
  const uint32_t skipped = inHeader.status() == http::kStatusPartialContent ? ioState.offset : 0;
  const uint32_t length = inHeader.contentLength().value_or(0);
  if (length > UINT32_MAX - skipped) return false;
  ioState.size = length != 0 ? skipped + length : 0;
  TYKO_Downloader_setDdAttribute("size", DecimalText(ioState.size).c_str());
  return true;
}

TYKO_Error refuseDescriptor(DlState& ioState) {
  logFailure(ioState, "the descriptor cannot be read", http::kStatusOk);
  return endOnResponse(ioState, TYKO_ERR_DL_BAD_DESCRIPTOR);
}

TYKO_Error parseDD(DlState& ioState, std::span<char> ioText) {
  closeCurrConn(ioState);
  HUX_TRACE(DOWNLOAD, "DD len=%zu\n", ioText.size());
  DownloadDescriptor descriptor;
  if (!OMADL_parseDD(ioText, descriptor)) {
    HUX_TRACE(DOWNLOAD, "parseDD: Failed\n");
    return refuseDescriptor(ioState);
  }
  HUX_TRACE(DOWNLOAD, "parseDD: Success!\n");
  ioState.size = descriptor.size;
  if (!assignText(ioState.installNotifyURI, descriptor.text[TYKO_DD_INSTALL_NOTIFY_URI]) ||
      !assignText(ioState.objectURI, descriptor.text[TYKO_DD_OBJECT_URI])) {
    return reportStatus(ioState, HUL_STATUS_INSUFFICIENT_MEMORY, TYKO_ERR_NO_MEMORY);
  }
  const Verdict verdict = checkDD(ioState, descriptor);
  if (verdict.error != TYKO_ERR_OK) return reportStatus(ioState, verdict.status, verdict.error);
  return askForConfirmation(ioState);
}

// Takes the framing out of what the buffer holds from `inStart` on.
void check_for_chunked_DD(DlState& ioState, uint32_t inStart) {
  const std::span<char> piece = std::span(ioState.buf).first(ioState.bytesInBuf).subspan(inStart);
  ioState.bytesInBuf = inStart + static_cast<uint32_t>(ioState.chunks.decode(piece).size());
}

TYKO_Error gatherDescriptor(DlState& ioState, const ResponseHeader& inHeader, uint32_t inNewBodyStart) {
  if (ioState.chunked) {
    check_for_chunked_DD(ioState, inNewBodyStart);
    if (ioState.chunks.isBroken()) {
      logFailure(ioState, "the descriptor's chunks are malformed", http::kStatusOk);
      return endOnResponse(ioState, TYKO_ERR_COMMS_FATAL);
    }
    if (!ioState.chunks.isComplete()) return TYKO_ERR_OK;
  }
  // The message ends where its length says: what a server sends after it is not read as part of the descriptor, and
  // a length that is no number frames nothing that could be read.
  const auto length = inHeader.contentLength();
  if (!length) return refuseDescriptor(ioState);
  const std::span<char> body = std::span(ioState.buf).first(ioState.bytesInBuf).subspan(ioState.headerLen);
  if (body.size() < *length) return TYKO_ERR_OK;
  const bool hasLength = !ioState.chunked && inHeader.field("Content-Length:");
  return parseDD(ioState, hasLength ? body.first(*length) : body);
}

TYKO_Error onFirstResponse(DlState& ioState, const ResponseHeader& inHeader, uint32_t inNewBodyStart) {
  const uint32_t status = inHeader.status();
  const bool isProbe = ioState.isAlternative;
  HUX_TRACE(DOWNLOAD, "HTTP response code for DD was %u\n", status);
  if (isProbe && refusesResume(ioState, inHeader) && restartFromScratch(ioState)) {
    const TYKO_Error result = openConn(ioState, ioState.url.get());
    return result == TYKO_ERR_OK ? result : completeSession(ioState, result);
  }
  if (!isAccepted(ioState, status)) {
    logFailure(ioState, whatStatusSays(ioState, status), status);
    return endOnResponse(ioState, errorOfStatus(status));
  }
  if (!isProbe && (checkIfDDContentType(inHeader) || TYKO_Config_getPkgURLIsAlwaysDD() != 0)) {
    return gatherDescriptor(ioState, inHeader, inNewBodyStart);
  }
  if (!takeSizeFromHeader(ioState, inHeader)) {
    logFailure(ioState, "the object is larger than 4 GiB", status);
    return endOnResponse(ioState, TYKO_ERR_PACKAGE_TOO_LARGE);
  }
  // When the URL turns out to be the object's own, nobody is asked.
  return isProbe ? askForConfirmation(ioState) : startDownloadObject(ioState);
}

TYKO_Error onObjectResponse(DlState& ioState, const ResponseHeader& inHeader) {
  const uint32_t status = inHeader.status();
  if (refusesResume(ioState, inHeader) && restartFromScratch(ioState)) return startDownloadObject(ioState);
  if (!isAccepted(ioState, status)) {
    logFailure(ioState, whatStatusSays(ioState, status), status);
    return reportStatus(ioState, HUL_STATUS_LOADER_ERROR, errorOfStatus(status));
  }
  if (status == http::kStatusOk) {
    if (usesIfRange(ioState)) {
      logFailure(ioState, "the whole object came where its rest was asked for", status);
      forgetResumePoint(ioState);
      return reportStatus(ioState, HUL_STATUS_ATTRIBUTE_MISMATCH, TYKO_ERR_DL_OBJECT_CHANGED);
    }
    ioState.offset = 0;
  }
  if (!takeValidator(ioState, inHeader)) {
    return reportStatus(ioState, HUL_STATUS_INSUFFICIENT_MEMORY, TYKO_ERR_NO_MEMORY);
  }
  return beginObjectBody(ioState, inHeader);
}

TYKO_Error onNotifyResponse(DlState& ioState, uint32_t inStatus) {
  const bool succeeded = inStatus >= http::kStatusOk && inStatus < http::kStatusMultipleChoices;
  HUX_TRACE(DOWNLOAD, "reportingStatus %s (%u)\n", succeeded ? "succeeded" : "has failed", inStatus);
  if (!succeeded) logFailure(ioState, "the install notification was refused", inStatus);
  return endOnResponse(ioState, succeeded || ioState.error != TYKO_ERR_OK ? ioState.error : TYKO_ERR_COMMS_FATAL);
}

std::optional<ResponseHeader> findHeader(const DlState& inState) {
  return ResponseHeader::find({inState.buf.data() + inState.headerStart, inState.bytesInBuf - inState.headerStart});
}

// Nothing while the header is incomplete. Once it has come, the record is made ready for its body. Interim answers are
// passed over; they stay in the buffer, so that its size bounds them too.
std::optional<ResponseHeader> checkForHttpHeader(DlState& ioState) {
  auto header = findHeader(ioState);
  while (header && ioState.headerLen == 0 && http::isInterimStatus(header->status())) {
    HUX_TRACE(DOWNLOAD, "Passing over an interim answer (HTTP status %u)\n", header->status());
    ioState.headerStart += header->length();
    header = findHeader(ioState);
  }
  if (header && ioState.headerLen == 0) {
    ioState.headerLen = ioState.headerStart + header->length();
    ioState.chunked = header->isChunked();
    ioState.endsAtClose = !ioState.chunked && header->contentLength() == 0u;
    ioState.chunks = {};
  }
  return header;
}

}  // namespace

TYKO_Error recvHeaderData(DlState& ioState) {
  const uint32_t before = ioState.bytesInBuf;
  if (before == DlState::kBufferSize) {
    TYKO_LOG(DOWNLOAD, ERROR, "The download from %s failed: a header or descriptor is larger than %u bytes\n",
             http::LoggedUrl(orEmpty(currentURL(ioState))).c_str(), DlState::kBufferSize);
    return endOnResponse(ioState, TYKO_ERR_COMMS_FATAL);
  }
  uint32_t length = 0;
  if (const TYKO_Error error = receivePiece(ioState, std::span(ioState.buf).subspan(before), length)) {
    HUX_TRACE(DOWNLOAD, "recvHeaderData: Failed to read\n");
    return completeSession(ioState, error);
  }
  if (length == 0) return TYKO_ERR_OK;
  ioState.bytesInBuf += length;

  const auto header = checkForHttpHeader(ioState);
  if (!header) return TYKO_ERR_OK;
  if (ioState.state == HUL_STATE_GET_DD) return onFirstResponse(ioState, *header, std::max(before, ioState.headerLen));
  if (ioState.state == HUL_STATE_GET_OBJECT) return onObjectResponse(ioState, *header);
  return onNotifyResponse(ioState, header->status());
}

}  // namespace tyko::dl
