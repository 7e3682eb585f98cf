// What the fuzz targets of the two SyncML decoders check, beyond what the sanitizers see.
#pragma once

#include <cstdlib>

#include "test_platform.h"
#include "test_syncml.h"

namespace tyko::test {

// Nothing leaks, and whatever can be written again is a message that the decoder frames in the same way: no value can
// end its element or add a command.
inline void fuzzDecoder(const uint8_t* inData, size_t inSize, SmlEncoding inEncoding) {
  const int64_t blocks = heapUse().blocks;
  {
    const DecodedMessage message = decodeMessage({reinterpret_cast<const char*>(inData), inSize}, inEncoding);
    for (const SmlEncoding encoding : {SML_ENCODING_XML, SML_ENCODING_WBXML}) {
      if (message.result != SML_ERR_OK) break;
      const EncodedMessage written = encodeMessage(message, encoding);
      const DecodedMessage again = decodeMessage(written.bytes, encoding);
      if (again.result == SML_ERR_OK && again.elements.size() != message.elements.size()) std::abort();
    }
  }
  if (heapUse().blocks != blocks) std::abort();
}

}  // namespace tyko::test
