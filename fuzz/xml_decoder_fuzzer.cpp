/*
 * Puts each input through the shared decoder checks as XML.
 */
#include "syncml_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  tyko::test::fuzzDecoder(inData, inSize, SML_ENCODING_XML);
  return 0;
}
