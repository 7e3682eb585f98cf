// Room for the toolkit structures of an outgoing message. The toolkit only reads what it encodes, so these borrow
// their bytes: building a command allocates nothing and copies no value. A pointer that one of them gives is valid
// while it stays where it is and the borrowed bytes live.
#pragma once

#include "sess_cmd.h"
#include "tyko/syncml.h"

class SESS_OutValue {
 public:
  SmlPcdata* dataToPcdata(std::string_view inBytes) { return hold(SML_PCDATA_OPAQUE, inBytes); }
  SmlPcdata* string(const char* inText) { return hold(SML_PCDATA_STRING, inText); }
  SmlPcdata* metInf(SmlMetInf& inMetInf);

  // Null for a null text.
  SmlPcdata* strToPcdata(const char* inText) { return inText != nullptr ? dataToPcdata(inText) : nullptr; }

 private:
  SmlPcdata* hold(SmlPcdataType inType, std::string_view inBytes);

  SmlPcdata pcdata_{};
};

class SESS_OutNumber {
 public:
  SmlPcdata* iu32ToPcdata(uint32_t inValue);

 private:
  SESS_OutValue value_;
  char digits_[kIU32TextSize] = "";
};

// A Source or a Target.
class SESS_OutAddress {
 public:
  // Null for a null URI.
  SmlSource* uri(const char* inUri);

 private:
  SmlSource source_{};
  SESS_OutValue uri_;
};

// An item's Meta.
class SESS_OutMeta {
 public:
  // Null without a Format, a Type or a size: a Mark alone is not written. Empty texts count as absent.
  SmlPcdata* metaToPcdata(const char* inFormat, const char* inType, const char* inMark, uint32_t inSize = 0);

 private:
  SmlMetInf metInf_{};
  SESS_OutValue value_, format_, type_, mark_;
  SESS_OutNumber size_;
};

// An item with its list element.
struct SESS_OutItem {
  // A list of this item alone.
  SmlItemList* list();

  SmlItemList link{};
  SmlItem item{};
  SESS_OutAddress target, source;
  SESS_OutMeta meta;
  SESS_OutValue data;
};

// Gives `outItem` the item's URIs, Meta and Data; it always has a Source. Data of Format "bin" that the message cannot
// carry as it is becomes base64 of Format "b64" in `ioItem` itself, so a second call does not encode it again. Fails
// only when memory is short.
TYKO_Error convertSessItemToSml(SessItem& ioItem, SESS_OutItem& outItem, SessCmdType inCmdType);

// Whether the conversion puts the item's data in base64.
bool SESS_isSentInBase64(const SessItem& inItem, SessCmdType inCmdType);

class SESS_OutItems {
 public:
  // Converts each item. `outList` is null when there is none.
  TYKO_Error convert(SessItems& ioItems, SessCmdType inCmdType, SmlItemList*& outList);

 private:
  tyko::Vector<SESS_OutItem> items_;
};
