// The input is a byte of settings, then the replies to a download's requests, the descriptor among them, separated by a
// byte 0xFF. Whatever they hold the download must end, and when it completes the store must hold all that it counted.
#include <cstdlib>

#include "test_download.h"
#include "test_mmi.h"
#include "test_platform.h"
#include "test_storage.h"
#include "tyko/config.h"
#include "tyko/log.h"
#include "tyko_utl_cursor.h"

using namespace tyko::test;

namespace {

constexpr uint32_t kMaxPackageSize = 1000;

enum Setting { kAlternative = 1, kIfRange = 2, kNoTagNeeded = 4, kNotifyAll = 8, kNoChecks = 16, kTrace = 32 };

void configure(uint8_t inSettings) {
  TYKO_UTL_Logger_setDefaultLevel(0);
  if (inSettings & kTrace) TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_DOWNLOAD, TYKO_LOG_VERBOSE);
  if (inSettings & kAlternative) TYKO_RUK_create();
  if (inSettings & kNoTagNeeded) TYKO_Config_setIgnoreMissingETag();
  TYKO_Config_setIfRangeInsteadOfIfMatch(inSettings & kIfRange);
  TYKO_Config_setInstallNotifySuccessOnly(inSettings & kNotifyAll);
  TYKO_Config_setDDVersionCheck((inSettings & kNoChecks) == 0);
}

bool holdsWholePackage() {
  const std::vector<Progress> progress = progressReports();
  const size_t size = storedPackage().size();
  return size > 0 && size == progress.back().current && (progress.back().total == 0 || size == progress.back().total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  tyko::ByteReader input(tyko::Bytes(inData, inSize));
  uint8_t settings = 0;
  if (!input.takeU8(&settings)) return 0;
  constexpr size_t kReadSizes[] = {SIZE_MAX, 50, 7, 1};

  resetPlatform();
  setMaxPackageSize(kMaxPackageSize);
  serve("", [&](const Request&) { return Reply{std::string(input.takeField('\xFF')), {kReadSizes[settings >> 6]}}; });
  TestEngine engine;
  engine.create();
  configure(settings);
  runDownload(engine);

  const std::vector<SessionReport> reports = sessionReports();
  if (reports.size() != 2 || storedPackage().size() > kMaxPackageSize) std::abort();
  if (reports.back().error == TYKO_ERR_OK && !holdsWholePackage()) std::abort();
  engine.destroy();
  if (heapUse().blocks != 0) std::abort();
  return 0;
}
