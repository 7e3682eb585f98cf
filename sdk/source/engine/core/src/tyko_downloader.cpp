#include "tyko_downloader.h"

#include <algorithm>
#include <atomic>

#include "tyko/platform_package.h"
#include "tyko/platform_storage.h"
#include "tyko_core_context.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

struct TYKO_DownloaderContext {
  TYKO_DD descriptor;
  OwnedText texts[TYKO_DD_FIELD_COUNT];  // what the descriptor points to
  std::atomic<TYKO_DLPromptFunc> prompt;
  ByteBuffer resumeRecord;  // kept for its block: the record is written after every piece of the object
};

namespace {

// The resume record, with 32-bit little-endian numbers:
//   offset, validator, marker ("E" with a validator, else "D", and a zero byte), and the URL if there is one.
// A text is its length with the terminator, then its bytes and the terminator; an absent validator is the length 0.
constexpr size_t kMarkerSize = 2;
constexpr size_t kMaxResumeRecordSize = 0x10000;  // far more than the download engine's requests can hold

TYKO_DownloaderContext& TYKO_Downloader_getContext() { return *TYKO_CORE_Context_get()->downloader; }

TYKO_SessionContext* sessionContext() { return TYKO_CORE_Context_get()->sessionContexts[TYKO_SESSION_TYPE_DOWNLOAD]; }

void setText(size_t inField, OwnedText inText) {
  TYKO_Downloader_getContext().descriptor.strField[inField] = inText.get();
  TYKO_Downloader_getContext().texts[inField] = std::move(inText);
}

// The size and the prompt stay.
void TYKO_Downloader_destroyContext() {
  for (size_t field = 0; field < TYKO_DD_FIELD_COUNT; ++field) setText(field, nullptr);
}

TYKO_DLPromptFunc TYKO_Downloader_getDLPromptFunc() { return TYKO_Downloader_getContext().prompt; }

bool putText(ByteWriter& ioWriter, const char* inText) {
  const uint32_t size = inText != nullptr ? TYKO_PL_strlen(inText) + 1 : 0;
  return ioWriter.putU32LittleEndian(size) && ioWriter.put(std::string_view(inText, size));
}

bool putResumeRecord(ByteWriter& ioWriter, uint32_t inOffset, const char* inValidator, const char* inUrl) {
  return ioWriter.putU32LittleEndian(inOffset) && putText(ioWriter, inValidator) &&
         ioWriter.put(std::string_view(inValidator != nullptr ? "E" : "D", kMarkerSize)) &&
         (inUrl == nullptr || putText(ioWriter, inUrl));
}

bool takeText(ByteReader& ioReader, const char** outText) {
  uint32_t size = 0;
  std::string_view text;
  if (!ioReader.takeU32LittleEndian(&size) || !ioReader.take(size, &text)) return false;
  *outText = size != 0 ? text.data() : nullptr;
  return size == 0 || text.find('\0') == size - 1;
}

// Stops soon after the largest size that a record can have.
TYKO_Error readToEnd(TYKO_Client_PL_StorageHandle inItem, ByteBuffer& outBytes) {
  uint8_t piece[256];
  while (outBytes.size() < kMaxResumeRecordSize) {
    uint32_t count = 0;
    TYKO_TRY(TYKO_Client_PL_Storage_read(inItem, piece, sizeof piece, &count));
    if (count == 0) break;
    TYKO_TRY(orNoMemory(outBytes.append(Bytes(piece, std::min<size_t>(count, sizeof piece)))));
  }
  return TYKO_ERR_OK;
}

TYKO_Error firstFailure(TYKO_Error inFirst, TYKO_Error inSecond) { return inFirst != TYKO_ERR_OK ? inFirst : inSecond; }

}  // namespace

TYKO_Error TYKO_Downloader_init() {
  TYKO_CORE_Context_get()->downloader = make<TYKO_DownloaderContext>().release();
  return orNoMemory(TYKO_CORE_Context_get()->downloader != nullptr);
}

void TYKO_Downloader_term() { destroy(std::exchange(TYKO_CORE_Context_get()->downloader, nullptr)); }

void TYKO_Downloader_setDLPromptFunc(TYKO_DLPromptFunc inPrompt) { TYKO_Downloader_getContext().prompt = inPrompt; }

const TYKO_DD* TYKO_Downloader_getDD() { return &TYKO_Downloader_getContext().descriptor; }

void TYKO_Downloader_setDdAttribute(const char* inName, const char* inValue) {
  const size_t field = std::find(std::begin(DDFields), std::end(DDFields), std::string_view(inName)) - DDFields;
  if (field == TYKO_DD_FIELD_COUNT || inValue == nullptr) return;
  const char* earlier = TYKO_Downloader_getContext().texts[field].get();
  if (field == TYKO_DD_SIZE) {
    TYKO_Downloader_getContext().descriptor.size = TYKO_PL_atoIU32(inValue, 10, nullptr);
  } else if (earlier == nullptr) {
    setText(field, copyText(inValue));
  } else if (field == TYKO_DD_TYPE) {
    setText(field, OwnedText(TYKO_PL_strjoin(";", earlier, inValue, nullptr)));
  } else {
    TYKO_LOG(CORE, VERBOSE, "Ignoring repeated DD: field = %s\n", inName);
    return;
  }
  TYKO_LOG(CORE, VERBOSE, "DD: field = %s \n", inName);
  TYKO_LOG(CORE, VERBOSE, "DD: value = %s \n", inValue);
}

bool TYKO_Downloader_confirmDownload() {
  const TYKO_DLPromptFunc prompt = TYKO_Downloader_getDLPromptFunc();
  TYKO_LOG(CORE, VERBOSE, "+TYKO_Downloader_confirmDownload (func=%p pDD=%p)\n", reinterpret_cast<void*>(prompt),
           static_cast<const void*>(TYKO_Downloader_getDD()));
  const bool isConfirmed = prompt == nullptr || prompt(TYKO_Downloader_getDD(), sessionContext());
  TYKO_LOG(CORE, VERBOSE, "-TYKO_Downloader_confirmDownload\n");
  return isConfirmed;
}

TYKO_Error TYKO_Downloader_writeReceivedData(uint32_t inOffset, Bytes inData) {
  const auto length = static_cast<uint32_t>(inData.size());
  const TYKO_DLWriterFunc write = TYKO_CORE_Context_get()->downloadWriter;
  if (write == nullptr) return TYKO_Client_PL_Dlpkg_writeChunk(nullptr, inOffset, inData.data(), length);
  return write(TYKO_Downloader_getDD(), inOffset, inData.data(), length, sessionContext());
}

TYKO_Error TYKO_Downloader_setResumeInfo(uint32_t inOffset, const char* inValidator, const char* inUrl) {
  ByteBuffer& record = TYKO_Downloader_getContext().resumeRecord;
  ByteWriter counter = ByteWriter::counting();
  TYKO_TRY(orNoMemory(putResumeRecord(counter, inOffset, inValidator, inUrl) && record.resize(counter.written())));
  ByteWriter writer(record.span());
  putResumeRecord(writer, inOffset, inValidator, inUrl);

  TYKO_Client_PL_StorageHandle item = nullptr;
  TYKO_TRY(TYKO_Client_PL_Storage_open(&item, TYKO_STORAGE_TYPE_RESUME, TYKO_STORAGE_MODE_WRITE));
  const TYKO_Error written = TYKO_Client_PL_Storage_write(item, record.data(), record.size());
  return firstFailure(written, TYKO_Client_PL_Storage_close(item, written == TYKO_ERR_OK));
}

TYKO_Error TYKO_Downloader_getResumeInfo(uint32_t* outOffset, OwnedText& outValidator, OwnedText& outUrl) {
  *outOffset = 0;
  outValidator.reset();
  outUrl.reset();

  ByteBuffer record;
  TYKO_Client_PL_StorageHandle item = nullptr;
  TYKO_TRY(TYKO_Client_PL_Storage_open(&item, TYKO_STORAGE_TYPE_RESUME, TYKO_STORAGE_MODE_READ));
  const TYKO_Error read = readToEnd(item, record);
  TYKO_TRY(firstFailure(read, TYKO_Client_PL_Storage_close(item, false)));

  ByteReader reader(record.bytes());
  uint32_t offset = 0;
  const char* validator = nullptr;
  const char* url = nullptr;
  const bool isSound = reader.takeU32LittleEndian(&offset) && takeText(reader, &validator) &&
                       reader.skip(kMarkerSize) && (reader.atEnd() || takeText(reader, &url));
  if (!isSound) return TYKO_ERR_OK;
  if (!assignText(outValidator, validator) || !assignText(outUrl, url)) {
    outValidator.reset();
    return TYKO_ERR_NO_MEMORY;
  }
  *outOffset = offset;
  return TYKO_ERR_OK;
}

void TYKO_Downloader_onDownloadComplete() {
  TYKO_Downloader_destroyContext();
  TYKO_Client_PL_Storage_delete(TYKO_STORAGE_TYPE_RESUME);
}

void TYKO_Downloader_onDownloadAbort() { TYKO_Downloader_destroyContext(); }
