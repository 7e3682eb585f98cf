// The provisioning decoder's working context. It has no lock: one document is decoded at a time.
#pragma once

#include "tyko/error.h"

constexpr size_t kMaxAttributeNameLength = 17;
constexpr size_t kMaxAttributeValueLength = 256;

// The attribute read last, which the next one overwrites.
struct WBXML_Context {
  char name[kMaxAttributeNameLength + 1];
  char value[kMaxAttributeValueLength + 1];
  uint8_t codePage;  // the attribute page in force, which an unknown element may leave on one the format lacks
};

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error WBXML_Context_create();
void WBXML_Context_destroy();

// Null while it does not exist.
WBXML_Context* WBXML_Context_get();
