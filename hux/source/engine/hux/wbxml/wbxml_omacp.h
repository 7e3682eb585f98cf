// The decoder of OMA Client Provisioning documents in WBXML. It keeps their structure and interprets no parameter.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_buffer.h"

struct WBXML_Parm {
  tyko::OwnedText name;
  tyko::OwnedText value;  // Empty when the document gives none.
};

// Owns all that is below it, in document order. Characteristics nest at most three deep.
struct WBXML_Characteristic {
  tyko::OwnedText type;  // Null in the root.
  tyko::Vector<WBXML_Parm> parms;
  tyko::Vector<WBXML_Characteristic> children;
};

// Makes the document's top-level characteristics the children of `outRoot`, passing over every element that the format
// does not define with all it holds. Needs the WBXML context.
// TYKO_ERR_INVALID_INPUT for a malformed document, TYKO_ERR_BUFFER_OVERFLOW for a text above 256 bytes, or
// TYKO_ERR_NO_MEMORY.
TYKO_Error WBXML_decodeOMACPMessage(tyko::Bytes inMessage, WBXML_Characteristic& outRoot);
