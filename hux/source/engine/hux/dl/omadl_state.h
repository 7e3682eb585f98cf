// The record of the live download, and the steps that the download engine's files share.
//
// reportStatus and completeSession may free the record, and so may the steps that lead to them: startDownloadObject,
// recvHeaderData, beginObjectBody and recvObjectBodyData. A caller returns their code without touching it again.
#pragma once

#include <array>

#include "omadl_parsedd.h"
#include "tyko/platform_connection.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_http_message.h"
#include "tyko_utl_error.h"

enum HUL_DownloadState {
  HUL_STATE_GET_DD = 1,  // also while the user is asked, with no connection; in the alternative mode, the HEAD
  HUL_STATE_GET_OBJECT,  // the object's response header is awaited
  HUL_STATE_RECEIVE_OBJECT,
  HUL_STATE_INSTALL_NOTIFY,
};

// What the install notification says.
enum HUL_DlotaStatus {
  HUL_STATUS_SUCCESS,
  HUL_STATUS_INSUFFICIENT_MEMORY,
  HUL_STATUS_USER_CANCELLED,
  HUL_STATUS_LOSS_OF_SERVICE,
  HUL_STATUS_ATTRIBUTE_MISMATCH,
  HUL_STATUS_INVALID_DESCRIPTOR,
  HUL_STATUS_INVALID_DDVERSION,
  HUL_STATUS_DEVICE_ABORTED,
  HUL_STATUS_NON_ACCEPTABLE_CONTENT,
  HUL_STATUS_LOADER_ERROR,
};

struct DlState {
  // The most that is read at once, and the limit of a request, a response header, and a descriptor with its header.
  static constexpr uint32_t kBufferSize = 5120;

  // The setting may change at any time; a download keeps the mode that it began in.
  bool isAlternative = false;

  HUL_DownloadState state = HUL_STATE_GET_DD;
  HUL_DlotaStatus statusIndex = HUL_STATUS_SUCCESS;
  TYKO_Error error = TYKO_ERR_OK;

  tyko::OwnedText url;
  tyko::OwnedText objectURI;  // these two are null unless a descriptor gave them
  tyko::OwnedText installNotifyURI;

  // The object.
  uint32_t size = 0;          // 0 while unknown
  uint32_t maxSize = 0;       // of the package store
  uint32_t offset = 0;        // bytes stored: the resume point
  tyko::OwnedText validator;  // tells which object those bytes came from; the resume record holds it as it stands

  // What keeps a download from going on for ever.
  int32_t retries = 0;          // connections reopened since the last that kept the least rate
  uint32_t errorsAtOpen = 0;    // the error lines of this thread before the current connection's open
  uint32_t furthestOffset = 0;  // progress is to get beyond this, not to fetch the same bytes again
  uint32_t furthestAtOpen = 0;  // furthestOffset when the current connection was opened
  uint32_t openedAt = 0;        // then, in seconds of the platform clock
  bool restarted = false;       // the object has changed once already

  // The current connection and its response.
  tyko::OwnedBy<TYKO_Comm_PL_ConnContext, TYKO_Comm_PL_Conn_term> connContext;
  int32_t connId = TYKO_CONN_ID_NONE;
  bool requestSent = false;
  uint32_t bytesInBuf = 0;   // of the header and a descriptor, the latter without chunk framing
  uint32_t headerStart = 0;  // after the interim answers that came before the header; they stay in the buffer
  uint32_t headerLen = 0;    // where the body begins; 0 until the header is whole
  bool chunked = false;
  bool endsAtClose = false;  // the object's body has neither a length nor chunks
  tyko::http::ChunkDecoder chunks;
  std::array<char, kBufferSize> buf;
};

namespace tyko::dl {

// ---- The state machine ----

const char* getObjectURL(const DlState& inState);

// What the current state's request goes to.
const char* currentURL(const DlState& inState);

// Replaces the current connection by one to the URL. The request is sent when it has opened.
TYKO_Error openConn(DlState& ioState, const char* inUrl);
void closeCurrConn(DlState& ioState);

// Reads into the span. The length is 0 when nothing came, and a comm-broken trigger follows; or when a cancel waits,
// which ends the download next.
TYKO_Error receivePiece(DlState& ioState, std::span<char> outRoom, uint32_t& outLength);

TYKO_Error startDownloadObject(DlState& ioState);

// Records the transfer's outcome, then sends the install notification or, when none is due, ends the download.
TYKO_Error reportStatus(DlState& ioState, HUL_DlotaStatus inStatus, TYKO_Error inError);

// Ends the download without install notification, reports that and frees the record. Returns `inError`.
TYKO_Error completeSession(DlState& ioState, TYKO_Error inError);

// ---- Requests and response headers ----

// Whether the current state's request carries the download's login.
bool sendsLogin(const DlState& inState);

// Whether a request that resumes is made conditional with If-Range.
bool usesIfRange(const DlState& inState);

// The current state's request. TYKO_ERR_BAD_URL for a URL without scheme or path or a request that is too long,
// TYKO_ERR_INVALID_INPUT for CR or LF in a setting, or TYKO_ERR_NO_MEMORY.
TYKO_Error createRequest(const DlState& inState, ByteBuffer& outRequest);

TYKO_Error recvHeaderData(DlState& ioState);

// ---- The resume point ----

// What a request that resumes is made conditional on: an ETag or a Date, as the server wrote it. Empty without one.
std::string_view resumeCondition(const DlState& inState);

// Takes the validator from an accepted response of the object. A value that could not be sent back counts as none.
// False when memory is short.
[[nodiscard]] bool takeValidator(DlState& ioState, const http::ResponseHeader& inHeader);

// Whether the response shows that the stored bytes are no beginning of what the server has now.
bool refusesResume(const DlState& inState, const http::ResponseHeader& inHeader);

// Whether the server can be asked for the bytes from the offset on.
bool canResume(const DlState& inState);

// Sets the offset and the validator from the resume record when that applies to this object, and clears them if not.
void getResumeInfo(DlState& ioState);

TYKO_Error saveResumePoint(const DlState& inState);

// For an object that begins anew: an older record must not outlive the bytes that it describes, or a later download
// would resume on top of ours. Fails when that record can be neither overwritten nor deleted.
TYKO_Error replaceOlderRecord(const DlState& inState);

// Goes back to byte 0, in memory and in the resume record.
void forgetResumePoint(DlState& ioState);

// ---- The object ----

// An outcome to hand to reportStatus; its error is 0 when the download may go on.
struct Verdict {
  HUL_DlotaStatus status = HUL_STATUS_SUCCESS;
  TYKO_Error error = TYKO_ERR_OK;
};

Verdict checkDD(DlState& ioState, const DownloadDescriptor& inDescriptor);

// Checks the accepted response of the object against its size, and stores the body bytes that came with the header.
TYKO_Error beginObjectBody(DlState& ioState, const http::ResponseHeader& inHeader);

TYKO_Error recvObjectBodyData(DlState& ioState);

}  // namespace tyko::dl
