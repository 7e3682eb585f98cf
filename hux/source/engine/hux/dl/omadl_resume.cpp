// The resume point, and what tells that the server still has the object that the stored bytes came from.
//
// The validator is that object's ETag. In the alternative mode it is the Date of the response, which an object put in
// its place with an older time would pass. So there the Date is followed by ";" and the object's version, which is
// never sent, only compared with that of a partial response.
#include "omadl_state.h"
#include "tyko/config.h"
#include "tyko/platform_storage.h"
#include "tyko_downloader.h"
#include "tyko_utl_cursor.h"

namespace tyko::dl {
namespace {

constexpr std::string_view kVersionSeparator = ";";

// Each of these two is empty when it is not known.
std::string_view storedVersion(const DlState& inState) {
  ByteReader reader{std::string_view(orEmpty(inState.validator.get()))};
  if (inState.isAlternative) reader.takeField(kVersionSeparator.front());
  return trimBlanks(reader.restText());
}

std::string_view offeredVersion(const DlState& inState, const http::ResponseHeader& inHeader) {
  const std::string_view tag = trimBlanks(inHeader.field("ETag:").value_or(""));
  return tag.empty() && inState.isAlternative ? trimBlanks(inHeader.field("Last-Modified:").value_or("")) : tag;
}

// A record may date from before the alternative mode was switched on, and a server ignores an ETag given for a date.
bool suitsTheMode(const DlState& inState) {
  const std::string_view condition = trimBlanks(resumeCondition(inState));
  return !inState.isAlternative || condition.empty() || condition.ends_with("GMT");
}

}  // namespace

std::string_view resumeCondition(const DlState& inState) {
  const std::string_view validator = orEmpty(inState.validator.get());
  return inState.isAlternative ? ByteReader(validator).takeField(kVersionSeparator.front()) : validator;
}

bool takeValidator(DlState& ioState, const http::ResponseHeader& inHeader) {
  // Nothing that is known of other bytes may vouch for an object that begins anew.
  if (ioState.offset == 0) ioState.validator.reset();
  const std::string_view condition = inHeader.field(ioState.isAlternative ? "Date:" : "ETag:").value_or("");
  if (trimBlanks(condition).empty()) return true;

  ByteBuffer validator;
  if (!validator.append(condition)) return false;
  if (ioState.isAlternative) {
    const std::string_view offered = offeredVersion(ioState, inHeader);
    const std::string_view version = offered.empty() ? storedVersion(ioState) : offered;
    if (!version.empty() && !validator.appendAll({kVersionSeparator, version})) return false;
  }
  ioState.validator = http::isSafeFieldValue(validator.view()) ? validator.release() : nullptr;
  return true;
}

bool refusesResume(const DlState& inState, const http::ResponseHeader& inHeader) {
  const uint32_t status = inHeader.status();
  if (status == http::kStatusPreconditionFailed) return true;
  if (inState.offset == 0) return false;
  if (status == http::kStatusRangeNotSatisfiable) return true;
  const std::string_view stored = storedVersion(inState), offered = offeredVersion(inState, inHeader);
  return status == http::kStatusPartialContent && !stored.empty() && !offered.empty() && stored != offered;
}

bool canResume(const DlState& inState) {
  return inState.offset > 0 && (inState.size == 0 || inState.offset < inState.size) &&
         (!resumeCondition(inState).empty() || TYKO_Config_getIgnoreMissingETag() != 0);
}

void getResumeInfo(DlState& ioState) {
  OwnedText url;
  TYKO_Downloader_getResumeInfo(&ioState.offset, ioState.validator, url);
  if (!http::isSafeFieldValue(orEmpty(ioState.validator.get()))) ioState.validator.reset();
  HUX_TRACE(DOWNLOAD, "DL resume: got offset=%u, eTag=<%s>\n", ioState.offset, orNullWord(ioState.validator.get()));
  const bool isOurs =
      url ? equalsIgnoreCase(url.get(), getObjectURL(ioState)) : TYKO_Config_getIgnoreMissingETag() == 0;
  if (isOurs && suitsTheMode(ioState) && canResume(ioState)) return;
  ioState.offset = 0;
  ioState.validator.reset();
}

TYKO_Error saveResumePoint(const DlState& inState) {
  return TYKO_Downloader_setResumeInfo(inState.offset, inState.validator.get(), getObjectURL(inState));
}

TYKO_Error replaceOlderRecord(const DlState& inState) {
  const TYKO_Error result = saveResumePoint(inState);
  if (result == TYKO_ERR_OK) return result;
  TYKO_Client_PL_Storage_delete(TYKO_STORAGE_TYPE_RESUME);
  uint32_t offset = 0;
  OwnedText validator, url;
  const TYKO_Error read = TYKO_Downloader_getResumeInfo(&offset, validator, url);
  return read == TYKO_ERR_STORAGE_OPEN_FAILED || (read == TYKO_ERR_OK && offset == 0) ? TYKO_ERR_OK : result;
}

void forgetResumePoint(DlState& ioState) {
  ioState.offset = 0;
  ioState.furthestOffset = 0;
  ioState.validator.reset();
  if (TYKO_Downloader_setResumeInfo(0, "", "") != TYKO_ERR_OK) TYKO_Client_PL_Storage_delete(TYKO_STORAGE_TYPE_RESUME);
}

}  // namespace tyko::dl
