// What all layers of the SyncML toolkit share, beyond the structures of tyko/syncml.h.
#pragma once

#include "tyko/syncml.h"

// From 1 to 4; also the handle of the instance's workspace buffer.
using SmlInstanceId = int16_t;

enum SmlEncoding : uint32_t { SML_ENCODING_UNDEFINED = 0, SML_ENCODING_WBXML = 1, SML_ENCODING_XML = 2 };

// DM 1.1.2 speaks SyncML 1.1, and DM 1.2 speaks SyncML 1.2.
enum SmlVersion : uint32_t { SML_VERSION_UNDEFINED = 0, SML_VERSION_1_0 = 1, SML_VERSION_1_1 = 2, SML_VERSION_1_2 = 3 };
