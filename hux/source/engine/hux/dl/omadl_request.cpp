// The download's requests.
#include "omadl_state.h"
#include "tyko_comm.h"
#include "tyko_utl_logger.h"

namespace tyko::dl {
namespace {

using http::appendField;

std::string_view getDlotaMessage(HUL_DlotaStatus inStatus) {
  static constexpr std::string_view kMessages[] = {
      "900 Success",           "901 Insufficient memory", "902 User cancelled",
      "903 Loss of Service",   "905 Attribute mismatch",  "906 Invalid descriptor",
      "951 Invalid DDVersion", "952 Device Aborted",      "953 Non-Acceptable Content",
      "954 Loader Error",
  };
  static_assert(std::size(kMessages) == HUL_STATUS_LOADER_ERROR + 1);
  return kMessages[inStatus];
}

const char* basicCredential(int32_t inLevel, const char* inCredential) {
  return inLevel == TYKO_HTTP_AUTH_BASIC ? inCredential : nullptr;
}

// The download's login was given for the server of its first request, and a descriptor may send the other requests
// anywhere, over plain http too.
bool isOfFirstOrigin(const DlState& inState, const http::Url& inUrl) {
  const auto first = http::splitUrl(orEmpty(inState.url.get()));
  return first && http::isSameOrigin(*first, inUrl);
}

const char* loginFor(const DlState& inState, const http::Url& inUrl) {
  const TYKO_CommParams& settings = *TYKO_Comm_getDlParams();
  return isOfFirstOrigin(inState, inUrl) ? basicCredential(settings.authLevel, settings.userNamePassword) : nullptr;
}

// The lines that every request begins with, for the URL of the current state.
TYKO_Error createHttpRequest(ByteBuffer& outRequest, std::string_view inMethod, const DlState& inState) {
  const std::string_view target = orEmpty(currentURL(inState));
  const auto url = http::splitUrl(target);
  if (!url || url->path.empty()) return TYKO_ERR_BAD_URL;
  const TYKO_CommParams& settings = *TYKO_Comm_getDlParams();
  const bool isAbsolute = settings.proxy != nullptr || TYKO_Config_getIsOMADLAbsoluteURL() != 0;
  TYKO_TRY(appendField(outRequest, inMethod, isAbsolute ? url->whole : url->path,
                       " HTTP/1.1\r\n"
                       "Cache-Control: no-cache\r\n"
                       "Connection: close\r\n"
                       "Accept-Language: en\r\n"
                       "Accept-Charset: utf-8\r\n"));
  TYKO_TRY(appendField(outRequest, "User-Agent: ", orEmpty(settings.userAgent)));
  TYKO_TRY(appendField(outRequest, "Host: ", url->host));
  return http::appendAuthorization(outRequest, *url, loginFor(inState, *url),
                                   basicCredential(settings.proxyAuthLevel, settings.proxyUsernamePassword));
}

TYKO_Error createDdRequest(ByteBuffer& outRequest, const DlState& inState) {
  TYKO_TRY(createHttpRequest(outRequest, "GET ", inState));
  return orNoMemory(outRequest.append("Accept: application/vnd.oma.dd+xml, */* \r\n\r\n"));
}

TYKO_Error appendResumeFields(ByteBuffer& ioRequest, const DlState& inState) {
  TYKO_TRY(appendField(ioRequest, "Range: bytes=", DecimalText(inState.offset).view(), "-\r\n"));
  const std::string_view condition = resumeCondition(inState);
  if (condition.empty()) return TYKO_ERR_OK;
  const char* name = inState.isAlternative  ? "If-Unmodified-Since: "
                     : usesIfRange(inState) ? "If-Range: "
                                            : "If-Match: ";
  return appendField(ioRequest, name, condition);
}

TYKO_Error createObjRequest(ByteBuffer& outRequest, const DlState& inState, std::string_view inMethod) {
  TYKO_TRY(createHttpRequest(outRequest, inMethod, inState));
  TYKO_TRY(orNoMemory(outRequest.append("Accept: */*\r\n")));
  if (inState.offset > 0) TYKO_TRY(appendResumeFields(outRequest, inState));
  return orNoMemory(outRequest.append(http::kLineEnd));
}

TYKO_Error createNotifyRequest(ByteBuffer& outRequest, const DlState& inState) {
  TYKO_TRY(createHttpRequest(outRequest, "POST ", inState));
  const std::string_view message = getDlotaMessage(inState.statusIndex);
  const DecimalText length(static_cast<uint32_t>(message.size()));
  return orNoMemory(outRequest.appendAll({"Accept: */*\r\nContent-Length: ", length.view(), "\r\n\r\n", message}));
}

TYKO_Error createRequestOfState(const DlState& inState, ByteBuffer& outRequest) {
  if (inState.state == HUL_STATE_INSTALL_NOTIFY) return createNotifyRequest(outRequest, inState);
  if (inState.state == HUL_STATE_GET_OBJECT) return createObjRequest(outRequest, inState, "GET ");
  return inState.isAlternative ? createObjRequest(outRequest, inState, "HEAD ") : createDdRequest(outRequest, inState);
}

}  // namespace

bool sendsLogin(const DlState& inState) {
  const auto url = http::splitUrl(orEmpty(currentURL(inState)));
  return url && loginFor(inState, *url) != nullptr;
}

bool usesIfRange(const DlState& inState) {
  return inState.offset > 0 && !resumeCondition(inState).empty() && !inState.isAlternative &&
         TYKO_Config_getIfRangeInsteadOfIfMatch() != 0;
}

TYKO_Error createRequest(const DlState& inState, ByteBuffer& outRequest) {
  TYKO_Error result = createRequestOfState(inState, outRequest);
  if (result == TYKO_ERR_OK && outRequest.size() > DlState::kBufferSize) result = TYKO_ERR_BAD_URL;
  if (result == TYKO_ERR_BAD_URL) {
    TYKO_LOG(DOWNLOAD, ERROR,
             "No request can be made for %s: it needs a scheme, a host and a path, and must be short\n",
             http::LoggedUrl(orEmpty(currentURL(inState))).c_str());
  }
  return result;
}

}  // namespace tyko::dl
