// The object: its size checks and its body.
#include <algorithm>

#include "omadl_state.h"
#include "tyko/config.h"
#include "tyko/platform_package.h"
#include "tyko_downloader.h"
#include "tyko_mmi.h"
#include "tyko_utl_cursor.h"

namespace tyko::dl {
namespace {

constexpr Verdict kWrongSize{HUL_STATUS_ATTRIBUTE_MISMATCH, TYKO_ERR_DL_BAD_DESCRIPTOR};
constexpr Verdict kBadBody{HUL_STATUS_ATTRIBUTE_MISMATCH, TYKO_ERR_COMMS_FATAL};
constexpr Verdict kTooLarge{HUL_STATUS_INSUFFICIENT_MEMORY, TYKO_ERR_PACKAGE_TOO_LARGE};

Verdict failureOr(HUL_DlotaStatus inStatus, TYKO_Error inError) {
  return {inError == TYKO_ERR_NO_MEMORY ? HUL_STATUS_INSUFFICIENT_MEMORY : inStatus, inError};
}

TYKO_Error report(DlState& ioState, Verdict inVerdict) {
  return reportStatus(ioState, inVerdict.status, inVerdict.error);
}

// What a malformed body has left in the store may be framing or an error page: no download may resume on top of it.
TYKO_Error endBody(DlState& ioState, Verdict inVerdict) {
  if (inVerdict.status == HUL_STATUS_ATTRIBUTE_MISMATCH) forgetResumePoint(ioState);
  return report(ioState, inVerdict);
}

// A host without a package store names no limit.
TYKO_Error queryMaxSize(DlState& ioState) {
  ioState.maxSize = UINT32_MAX;
  return TYKO_Client_PL_Dlpkg_getMaxSize(&ioState.maxSize);
}

// "bytes FIRST-LAST/TOTAL" must begin at the offset. The total is the object's size. It may be "*" unless
// the size is unknown or was itself worked out from a range, which need not reach the object's end.
bool checkContentRange(DlState& ioState, const http::ResponseHeader& inHeader) {
  ByteReader reader(inHeader.field("Content-Range:").value_or(""));
  reader.takeWhile([](char inChar) { return !isDigit(inChar) && inChar != '-' && inChar != '*'; });
  if (parseNumber(reader.takeField('-')) != ioState.offset) return false;
  reader.takeField('/');
  const std::string_view total = trimBlanks(reader.restText());
  if (total.empty() || total == "*") return ioState.size != 0 && !ioState.isAlternative;
  const auto size = parseNumber(total);
  if (ioState.size == 0 && size > ioState.offset) ioState.size = *size;
  return size == ioState.size && ioState.size != 0;
}

// We would store its framing as part of the object.
bool hasUnknownCoding(const http::ResponseHeader& inHeader) {
  const auto coding = inHeader.field("Transfer-Encoding:");
  return coding && !inHeader.isChunked() && !equalsIgnoreCase(trimBlanks(*coding), "identity");
}

Verdict checkObjectSize(DlState& ioState, const http::ResponseHeader& inHeader) {
  const auto length = inHeader.contentLength();
  HUX_TRACE(DOWNLOAD, "Object: size=%u len=%u, offset=%u, eTag=<%s>, chunked=%d\n", ioState.size, length.value_or(0),
            ioState.offset, orNullWord(ioState.validator.get()), ioState.chunked);
  if (ioState.offset > 0 && !checkContentRange(ioState, inHeader)) {
    // Asking for the same range would fail the same way in every later download.
    forgetResumePoint(ioState);
    return kWrongSize;
  }
  if (ioState.size != 0 && (!length || (*length != 0 && uint64_t{ioState.offset} + *length != ioState.size))) {
    HUX_TRACE(DOWNLOAD, "Object size doesn't match DD\n");
    return kWrongSize;
  }
  if (queryMaxSize(ioState) != TYKO_ERR_OK) {
    HUX_TRACE(DOWNLOAD, "failed to get max update package size\n");
    return kBadBody;
  }
  return ioState.size > ioState.maxSize ? kTooLarge : Verdict{};
}

Verdict checkRoomFor(const DlState& inState, size_t inLength) {
  const uint64_t end = uint64_t{inState.offset} + inLength;
  // Only a chunked body says where it ends, so only that may go without a size.
  if (inState.size == 0 && inState.chunked) return end > inState.maxSize ? kTooLarge : Verdict{};
  if (end <= inState.size) return {};
  HUX_TRACE(DOWNLOAD, "omadl: error: chunk exceed total size of object body!! offset=%u chunk=%zu total=%u\n",
            inState.offset, inLength, inState.size);
  return kBadBody;
}

Verdict writeUpdateData(DlState& ioState, std::string_view inData) {
  if (inData.empty()) return {};
  if (const Verdict verdict = checkRoomFor(ioState, inData.size()); verdict.error != TYKO_ERR_OK) return verdict;
  if (const TYKO_Error error = TYKO_Downloader_writeReceivedData(ioState.offset, asBytes(inData))) {
    HUX_TRACE(DOWNLOAD, "OMADL_DEV_writeUpdateData failed (0x%x)\n", error);
    return failureOr(HUL_STATUS_DEVICE_ABORTED, error);
  }
  ioState.offset += static_cast<uint32_t>(inData.size());
  ioState.furthestOffset = std::max(ioState.furthestOffset, ioState.offset);
  // When this fails the record names fewer bytes than are stored, which only costs fetching them again.
  saveResumePoint(ioState);
  HUX_MMI_setCurrentProgress(ioState.offset);
  return {};
}

TYKO_Error handleObjectBodyData(DlState& ioState, std::span<char> inPiece) {
  const Verdict verdict = writeUpdateData(ioState, {inPiece.data(), inPiece.size()});
  if (verdict.error != TYKO_ERR_OK) return endBody(ioState, verdict);
  // Without a length, only the close tells that the object is no longer than its descriptor says.
  if (ioState.offset < ioState.size || ioState.endsAtClose) return TYKO_ERR_OK;
  HUX_TRACE(DOWNLOAD, "omadl: handleObjectBodyData returns successfully\n");
  return endBody(ioState, {});
}

TYKO_Error handle_chunked_OBJ(DlState& ioState, std::span<char> ioPiece) {
  const std::string_view data = ioState.chunks.decode(ioPiece);
  const Verdict verdict = ioState.chunks.isBroken() ? kBadBody : writeUpdateData(ioState, data);
  if (verdict.error != TYKO_ERR_OK) return endBody(ioState, verdict);
  if (!ioState.chunks.isComplete()) return TYKO_ERR_OK;
  // Of an empty object nothing reaches the store, which would keep an older package in its place.
  return endBody(ioState, ioState.offset < ioState.size || ioState.offset == 0 ? kWrongSize : Verdict{});
}

TYKO_Error handleBodyPiece(DlState& ioState, std::span<char> ioPiece) {
  if (ioPiece.empty()) return TYKO_ERR_OK;
  return ioState.chunked ? handle_chunked_OBJ(ioState, ioPiece) : handleObjectBodyData(ioState, ioPiece);
}

}  // namespace

Verdict checkDD(DlState& ioState, const DownloadDescriptor& inDescriptor) {
  const bool checksAll = TYKO_Config_getDDVersionCheck() != 0;
  const char* version = inDescriptor.text[TYKO_DD_VERSION];
  if (checksAll && version != nullptr && !std::string_view(version).starts_with("1.")) {
    return {HUL_STATUS_INVALID_DDVERSION, TYKO_ERR_DL_BAD_DESCRIPTOR};
  }
  // Whatever the setting: without its own URL the object would be fetched from the descriptor's.
  const bool namesObject = !isNullOrEmpty(ioState.objectURI.get());
  if (!namesObject || (checksAll && (inDescriptor.text[TYKO_DD_TYPE] == nullptr || ioState.size == 0))) {
    return {HUL_STATUS_INVALID_DESCRIPTOR, TYKO_ERR_DL_BAD_DESCRIPTOR};
  }
  if (const TYKO_Error error = queryMaxSize(ioState)) {
    HUX_TRACE(DOWNLOAD, "failed to get max Update Package size\n");
    return {HUL_STATUS_DEVICE_ABORTED, error};
  }
  HUX_TRACE(DOWNLOAD, "maxUpdatePackageLen = %u\n", ioState.maxSize);
  if (ioState.size <= ioState.maxSize) return {};
  HUX_TRACE(DOWNLOAD, "package too large\n");
  return kTooLarge;
}

TYKO_Error beginObjectBody(DlState& ioState, const http::ResponseHeader& inHeader) {
  Verdict verdict = hasUnknownCoding(inHeader) ? kBadBody : checkObjectSize(ioState, inHeader);
  if (verdict.error == TYKO_ERR_OK && ioState.offset == 0) {
    verdict = failureOr(HUL_STATUS_DEVICE_ABORTED, replaceOlderRecord(ioState));
  }
  if (verdict.error != TYKO_ERR_OK) {
    report(ioState, verdict);
    return verdict.error;
  }
  HUX_MMI_setMaxProgress(ioState.size);
  ioState.state = HUL_STATE_RECEIVE_OBJECT;
  return handleBodyPiece(ioState, std::span(ioState.buf).first(ioState.bytesInBuf).subspan(ioState.headerLen));
}

TYKO_Error recvObjectBodyData(DlState& ioState) {
  uint32_t length = 0;
  if (const TYKO_Error error = receivePiece(ioState, ioState.buf, length)) {
    return report(ioState, failureOr(HUL_STATUS_LOSS_OF_SERVICE, error));
  }
  return handleBodyPiece(ioState, std::span(ioState.buf).first(length));
}

}  // namespace tyko::dl
