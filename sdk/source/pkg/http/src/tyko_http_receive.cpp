// Reading one reply off the connection.
#include "tyko_core_cancel.h"
#include "tyko_http_context.h"

using namespace tyko;

namespace {

TYKO_Error validateResultCode(uint32_t inStatus) {
  if (inStatus == http::kStatusOk) return TYKO_ERR_OK;
  if (inStatus == http::kStatusUnauthorized || inStatus == http::kStatusProxyUnauthorized) {
    return TYKO_ERR_AUTHENTICATION_FAILED;
  }
  // The failed receive's line names the status with the URL.
  TYKO_LOG(HTTP, VERBOSE, "Unexpected HTTP Object response code %u!\n", inStatus);
  return TYKO_ERR_COMMS_HTTP_ERROR;
}

TYKO_Error TYKO_HTTP_copyAlreadyReceivedBytes(TYKO_HTTP_Context& ioContext) {
  const auto length = static_cast<uint32_t>(std::exchange(ioContext.readLength, 0));
  if (length > ioContext.maxResponseSize() - ioContext.response.bytesRead) {
    TYKO_LOG(HTTP, DEBUG, "TYKO_HTTP_copyAlreadyReceivedBytes: Unable to copy bytes\n");
    return TYKO_ERR_COMMS_FATAL;
  }
  ioContext.response.bytesRead += length;
  return orNoMemory(ioContext.received.append(ioContext.readBuffer.bytes().first(length)));
}

// Takes the framing out of what `received` holds from `inStart` on.
TYKO_Error TYKO_HTTP_handleChunkedData(TYKO_HTTP_Context& ioContext, uint32_t inStart) {
  TYKO_HTTP_Response& response = ioContext.response;
  ByteBuffer& received = ioContext.received;
  received.truncate(inStart + response.chunks.decode({received.chars() + inStart, received.size() - inStart}).size());
  if (response.chunks.isBroken()) return TYKO_ERR_COMMS_FATAL;
  if (!response.chunks.isComplete()) return TYKO_ERR_OK;
  response.bodyLength = received.size() - response.headerLength;
  if (response.bodyLength > ioContext.maxMsgSize) {
    TYKO_LOG(HTTP, DEBUG, "The incoming message is beyond maxMsgSize. msgLen = %u bytes, maxMsgSize = %u bytes\n",
             response.bodyLength, ioContext.maxMsgSize);
    return TYKO_ERR_COMMS_FATAL;
  }
  response.complete = true;
  return TYKO_ERR_OK;
}

TYKO_Error checkAnnouncedLength(TYKO_HTTP_Context& ioContext) {
  TYKO_HTTP_Response& response = ioContext.response;
  if (response.bodyLength > ioContext.maxMsgSize) {
    TYKO_LOG(HTTP, VERBOSE, "The ContentLength(%u) is bigger than the buffer size (%u)\n", response.bodyLength,
             ioContext.maxMsgSize);
    return TYKO_ERR_BUFFER_OVERFLOW;
  }
  // Without a length nothing tells a whole message from one that was cut off.
  if (response.bodyLength == 0) return TYKO_ERR_COMMS_FATAL;
  response.complete = ioContext.received.size() - response.headerLength >= response.bodyLength;
  return TYKO_ERR_OK;
}

// The status is judged last, so a refusal without a body fails for its missing length.
TYKO_Error TYKO_HTTP_checkHttpContent(TYKO_HTTP_Context& ioContext, uint32_t inNewBodyStart) {
  const TYKO_HTTP_Response& response = ioContext.response;
  TYKO_TRY(response.chunked ? TYKO_HTTP_handleChunkedData(ioContext, inNewBodyStart) : checkAnnouncedLength(ioContext));
  return response.complete ? validateResultCode(response.status) : TYKO_ERR_OK;
}

// The read's transport event takes its bytes over. They hold credentials and nonces, so only their count is logged.
TYKO_Error readOnce(TYKO_HTTP_Context& ioContext) {
  const uint32_t before = ioContext.response.bytesRead;
  const uint32_t size = before == 0 ? ioContext.maxResponseSize() : ioContext.maxMsgSize;
  TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_receive: inContext=%p, inConnId=%d, inBufSize=%u\n",
           ioContext.connection.get(), ioContext.connId, size);
  const TYKO_Error result = TYKO_Comm_PL_Conn_receive(ioContext.connection.get(), ioContext.connId,
                                                      ioContext.readBuffer.data(), size, &ioContext.readLength);
  const TYKO_HTTP_Response& response = ioContext.response;
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_receive returned 0x%x. outDataLen=%u\n", result,
           response.bytesRead - before);
  TYKO_TRY(result);
  TYKO_TRY(ioContext.lastError);
  if (response.bytesRead != before) return TYKO_ERR_OK;
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_receive received %u while expecting %u\n", response.bytesRead,
           response.headerLength + response.bodyLength);
  return TYKO_ERR_COMMS_NON_FATAL;
}

}  // namespace

TYKO_Error TYKO_HTTP_receiveFromSocket(TYKO_HTTP_Context* ioContext) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  ioContext->receiving = true;
  const ScopeExit stopReceiving([&] { ioContext->receiving = false; });
  ioContext->response = {};
  TYKO_HTTP_resetContextBuffers(ioContext);
  TYKO_TRY(ioContext->lastError);
  // A peer that drips its answer would otherwise hold a cancel up until the whole answer or the exchange's bound.
  while (!ioContext->response.complete && !ioContext->response.redirectUrl) {
    if (HUX_TRG_isCancelQueued()) return TYKO_ERR_CANCELLED;
    TYKO_TRY(readOnce(*ioContext));
  }
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_HTTP_OnSocketReceive(TYKO_HTTP_Context* ioContext) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  TYKO_HTTP_Response& response = ioContext->response;
  uint32_t before = ioContext->received.size();
  TYKO_TRY(TYKO_HTTP_copyAlreadyReceivedBytes(*ioContext));
  while (response.headerLength == 0) {
    TYKO_TRY(TYKO_HTTP_checkForHttpHeader(ioContext, &response.bodyLength, &response.status, &response.headerLength));
    if (response.headerLength == 0) return TYKO_ERR_OK;
    if (!http::isInterimStatus(response.status)) break;
    // Its bytes still count against the reply's limit, so that a peer cannot hold the exchange with interim answers.
    TYKO_LOG(HTTP, VERBOSE, "Passing over an interim answer (HTTP status %u)\n", response.status);
    ioContext->received.dropFront(response.headerLength);
    before -= std::min(before, response.headerLength);
    response.headerLength = response.bytesSearched = 0;
  }
  if (ioContext->request->method != TYKO_HTTP_METHOD_HEAD) {
    return TYKO_HTTP_checkHttpContent(*ioContext, std::max(before, response.headerLength));
  }
  // The reply to a HEAD ends with its header, and its status is the caller's to judge.
  response.bodyLength = 0;
  response.complete = true;
  return TYKO_ERR_OK;
}
