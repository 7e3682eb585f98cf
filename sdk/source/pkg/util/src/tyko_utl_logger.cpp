#include "tyko_utl_logger.h"

#include <algorithm>
#include <atomic>

#include "tyko_client_pl_log.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_dynarray.h"
#include "tyko_utl_error.h"
#include "tyko_utl_hex.h"
#include "tyko_utl_mutex.h"
#include "tyko_utl_str.h"

struct TYKO_UTL_Logger {
  uint32_t defaultThreshold = TYKO_LOG_INFO;
  tyko::OwnedDynArray thresholds;  // of heap uint32_t, by component; an empty slot follows the default
  tyko::OwnedMutex lock;
};

namespace {

constexpr size_t kDumpRowSize = 16;

// No threshold is above this one. It lies outside the logger, so that a record above it touches neither the lock nor
// memory that another thread's TYKO_destroy may be freeing.
std::atomic<uint32_t> gHighestThreshold{0};

thread_local uint32_t tErrorsWritten = 0;

uint32_t* ownThreshold(const TYKO_UTL_Logger& inLogger, int32_t inComponent) {
  return static_cast<uint32_t*>(TYKO_UTL_DynArray_getItem(inLogger.thresholds.get(), inComponent));
}

void updateHighestThreshold(const TYKO_UTL_Logger& inLogger) {
  uint32_t highest = inLogger.defaultThreshold;
  for (int32_t component = 0; component < inLogger.thresholds->count; ++component) {
    if (const uint32_t* own = ownThreshold(inLogger, component)) highest = std::max(highest, *own);
  }
  gHighestThreshold = highest;
}

void dumpRow(uint32_t inOffset, tyko::Bytes inRow) {
  constexpr size_t kCellSize = 3;
  char offset[5];
  TYKO_PL_snprintf(offset, sizeof offset, "%04X", inOffset & 0xFFFF);
  char cells[kDumpRowSize * kCellSize + 1] = {};
  TYKO_PL_memset(cells, ' ', kDumpRowSize * kCellSize);
  char characters[kDumpRowSize + 1] = {};
  for (size_t i = 0; i < inRow.size(); ++i) {
    TYKO_UTL_hexEncode(&inRow[i], &cells[i * kCellSize], 1);
    const auto character = static_cast<char>(inRow[i]);
    characters[i] = tyko::isPrintableAscii(character) ? character : '.';
  }
  TYKO_Client_PL_logMsg("%s  %s %s\n", offset, cells, characters);
  TYKO_Client_PL_logMsg("   %s\n", characters);
}

}  // namespace

TYKO_Error TYKO_UTL_Logger_init() {
  auto logger = tyko::make<TYKO_UTL_Logger>();
  if (!logger) return TYKO_ERR_NO_MEMORY;
  logger->lock.reset(TYKO_UTL_Mutex_create());
  logger->thresholds.reset(TYKO_UTL_DynArray_create());
  if (!logger->lock || !logger->thresholds) return TYKO_ERR_NO_MEMORY;

  const tyko::LockGuard guard(logger->lock);
  updateHighestThreshold(*logger);
  TYKO_Client_PL_logInit(logger.release());
  TYKO_Client_PL_logMsg("\n****************************  LOGGER INITIALIZED  ******************************\n\n");
  return TYKO_ERR_OK;
}

void TYKO_UTL_Logger_term() {
  const tyko::Owned<TYKO_UTL_Logger> logger(TYKO_Client_PL_logGetContext());
  if (!logger) return;
  TYKO_Client_PL_logMsg("\n****************************  TERMINATING LOGGER  ******************************\n\n");
  TYKO_Client_PL_logTerm();
  TYKO_UTL_DynArray* thresholds = logger->thresholds.get();
  while (thresholds->count > 0) TYKO_PL_free(TYKO_UTL_DynArray_removeItem(thresholds, thresholds->count - 1));
}

TYKO_Error TYKO_UTL_Logger_setDefaultLevel(uint32_t inThreshold) {
  TYKO_UTL_Logger* logger = TYKO_Client_PL_logGetContext();
  if (logger == nullptr) return TYKO_ERR_INVALID_CALL;
  const tyko::LockGuard guard(logger->lock);
  logger->defaultThreshold = inThreshold;
  updateHighestThreshold(*logger);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_UTL_Logger_setComponentLevel(int32_t inComponent, uint32_t inThreshold) {
  TYKO_UTL_Logger* logger = TYKO_Client_PL_logGetContext();
  if (logger == nullptr) return TYKO_ERR_INVALID_CALL;
  const tyko::LockGuard guard(logger->lock);
  uint32_t* threshold = ownThreshold(*logger, inComponent);
  if (threshold == nullptr) {
    auto slot = tyko::make<uint32_t>();
    if (!slot) return TYKO_ERR_NO_MEMORY;
    TYKO_TRY(TYKO_UTL_DynArray_setItem(logger->thresholds.get(), inComponent, slot.get()));
    threshold = slot.release();
  }
  *threshold = inThreshold;
  updateHighestThreshold(*logger);
  return TYKO_ERR_OK;
}

uint32_t TYKO_UTL_Logger_errorsOfThisThread() { return tErrorsWritten; }

bool TYKO_UTL_Logger_isAboveThreshold(int32_t inComponent, uint32_t inLevel) {
  if (inLevel > gHighestThreshold) return false;
  const TYKO_UTL_Logger* logger = TYKO_Client_PL_logGetContext();
  if (logger == nullptr) return false;
  const tyko::LockGuard guard(logger->lock);
  const uint32_t* own = ownThreshold(*logger, inComponent);
  return inLevel <= (own != nullptr ? *own : logger->defaultThreshold);
}

void TYKO_UTL_Logger_lock() {
  if (const TYKO_UTL_Logger* logger = TYKO_Client_PL_logGetContext()) TYKO_UTL_Mutex_lock(logger->lock.get());
}

void TYKO_UTL_Logger_unlock() {
  if (const TYKO_UTL_Logger* logger = TYKO_Client_PL_logGetContext()) TYKO_UTL_Mutex_unlock(logger->lock.get());
}

void TYKO_UTL_Logger_dumpFormattedHex(const void* inData, uint32_t inLength) {
  if (inData == nullptr || inLength == UINT32_MAX) return;
  const tyko::LoggerLock lock;
  tyko::ByteReader reader(tyko::Bytes(static_cast<const uint8_t*>(inData), inLength));
  for (uint32_t offset = 0; !reader.atEnd(); offset += kDumpRowSize) {
    dumpRow(offset, tyko::asBytes(reader.takeUpTo(kDumpRowSize)));
  }
}

void TYKO_UTL_Logger_dumpHex(const char* inName, const void* inData, uint32_t inLength) {
  const tyko::LoggerLock lock;
  TYKO_Client_PL_logMsg("%s = ", inName);
  for (const uint8_t byte : tyko::Bytes(static_cast<const uint8_t*>(inData), inLength)) {
    TYKO_Client_PL_logMsg("%02x", byte);
  }
  TYKO_Client_PL_logMsg("\n");
}

void tyko::logRecord(TYKO_LogComponent inComponent, TYKO_LogLevel inLevel, const char* inFile, uint32_t inLine,
                     const char* inFormat, ...) {
  if (!TYKO_UTL_Logger_isAboveThreshold(inComponent, inLevel)) return;
  if (inLevel == TYKO_LOG_ERROR) ++tErrorsWritten;
  const LoggerLock lock;
  TYKO_Client_PL_logPrefix(inLevel, "[%02d] %s.%5u: ", inComponent, inFile, inLine);
  va_list arguments;
  va_start(arguments, inFormat);
  TYKO_Client_PL_logMsgV(inFormat, arguments);
  va_end(arguments);
}
