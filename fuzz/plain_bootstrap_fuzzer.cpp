/*
 * Runs the shared bootstrap checks on each input under the plain profile.
 */
#include "provisioning_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  return tyko::test::fuzzBootstrap(HUX_BOOT_PROFILE_PLAIN, inData, inSize);
}
