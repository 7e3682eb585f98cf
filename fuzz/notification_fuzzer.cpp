#include "provisioning_fuzzing.h"

using namespace tyko::test;

// A notification that is refused leaves neither a session nor a change behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  return fuzzOnDevice(inData, inSize, [](const std::string& inMessage) {
    const std::string before = describeTree();
    if (!deliverNotification(inMessage)) require(TYKO_isIdle() && describeTree() == before);
  });
}
