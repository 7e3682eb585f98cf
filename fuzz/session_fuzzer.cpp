// A live session on the usual account, whose server puts its credentials into its messages.
#include "session_fuzzing.h"

using namespace tyko::test;

namespace {

const std::string kTree112 = sessionFuzzTree(DmVersion::k112).text();
const std::string kTree12 = sessionFuzzTree(DmVersion::k12).text();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  return fuzzSessionInput(inData, inSize, kTree112, kTree12, plainReply);
}
