// The syntax of HTTP/1.1 that the DM client and the download engine have in common: URLs, header fields and chunk
// framing. Nothing here does I/O, and every view points into the text that it was made from.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tyko/error.h"
#include "tyko_utl_buffer.h"

namespace tyko::http {

constexpr uint32_t kStatusContinue = 100;
constexpr uint32_t kStatusSwitchingProtocols = 101;
constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusPartialContent = 206;
constexpr uint32_t kStatusMultipleChoices = 300;
constexpr uint32_t kStatusFound = 302;
constexpr uint32_t kStatusUnauthorized = 401;
constexpr uint32_t kStatusProxyUnauthorized = 407;
constexpr uint32_t kStatusPreconditionFailed = 412;
constexpr uint32_t kStatusRangeNotSatisfiable = 416;

// An interim answer (RFC 9110 §15.2) comes before the answer to the same request, and is passed over. We ask for no
// switch of protocols, so a 101 is a final answer, and not one that we accept.
constexpr bool isInterimStatus(uint32_t inStatus) {
  return inStatus >= kStatusContinue && inStatus < kStatusOk && inStatus != kStatusSwitchingProtocols;
}

constexpr std::string_view kHttpScheme = "http://";
constexpr std::string_view kHttpsScheme = "https://";
constexpr std::string_view kLineEnd = "\r\n";

// All without the fragment, which is for the client alone (RFC 3986 §3.5): no request carries it.
struct Url {
  std::string_view origin;  // scheme, "://" and host
  std::string_view host;    // with the port, if one is written
  std::string_view path;    // from the first "/" after the host, query included; empty without one
  std::string_view whole;   // origin and path
};

// Nothing without "://".
std::optional<Url> splitUrl(std::string_view inUrl);

// A URL as a log line may show it: without the credentials that may stand before an "@" in its host part, and without
// its query and fragment, which may carry tokens. A text without "://" is cut at its first "/", "?" or "#".
class LoggedUrl {
 public:
  explicit LoggedUrl(std::string_view inUrl);
  const char* c_str() const { return text_.c_str(); }

  // False when memory was short: the text is then empty, or shorter.
  bool isWhole() const { return isWhole_; }

 private:
  ByteBuffer text_;
  bool isWhole_ = false;
};

// Whether both name the same scheme, host and port. A scheme's default port may be left out.
bool isSameOrigin(const Url& inLeft, const Url& inRight);

// Whether the text can stand in a request line: it has no blank and no control byte.
bool isSafeUrl(std::string_view inUrl);

// Whether the text can stand in a header line without ending it.
bool isSafeFieldValue(std::string_view inValue);

// Appends the three texts. TYKO_ERR_INVALID_INPUT for a value that is not safe, or TYKO_ERR_NO_MEMORY.
[[nodiscard]] TYKO_Error appendField(ByteBuffer& ioRequest, std::string_view inBefore, std::string_view inValue,
                                     std::string_view inAfter = kLineEnd);

// Appends a Basic authorization line for each credential that is not null. The proxy's is left out of an "https://"
// request, which only the server reads.
[[nodiscard]] TYKO_Error appendAuthorization(ByteBuffer& ioRequest, const Url& inUrl, const char* inForServer,
                                             const char* inForProxy);

// The decimal number that makes up the text's first word.
std::optional<uint32_t> leadingNumber(std::string_view inText);

// A response's status line and fields. Field names match whatever their case.
class ResponseHeader {
 public:
  // The header at the start of `inReceived`, once its empty line has come. The first `inSearched` bytes are known to
  // hold no whole header, which keeps the work linear when the bytes come one by one.
  static std::optional<ResponseHeader> find(std::string_view inReceived, size_t inSearched = 0);

  // With the empty line.
  uint32_t length() const { return static_cast<uint32_t>(text_.size()); }

  std::string_view statusLine() const;

  // 0 when the status line has no number.
  uint32_t status() const;

  // The rest of the first line that begins with `inStart`, blanks and all: field("ETag:").
  std::optional<std::string_view> field(std::string_view inStart) const;

  // Only this one spelling counts: we undo no other coding.
  bool isChunked() const { return field("Transfer-Encoding: chunked").has_value(); }

  // 0 for a chunked body or without the field; nothing when its value is no 32-bit number.
  std::optional<uint32_t> contentLength() const;

 private:
  explicit ResponseHeader(std::string_view inText) : text_(inText) {}

  std::string_view text_;
};

// Takes the framing off a chunked body that comes in pieces cut anywhere. It holds no data, so neither a chunk's size
// nor a long size line costs memory.
class ChunkDecoder {
 public:
  // Moves the piece's data bytes to its front and returns them. What follows the last chunk or a fault is ignored.
  std::string_view decode(std::span<char> ioPiece);

  // The last chunk's size line has come. Trailers are not awaited.
  bool isComplete() const { return expecting_ == Expecting::kNothing; }

  // A size is no hexadecimal 32-bit number, or a chunk's data is not followed by CR LF.
  bool isBroken() const { return expecting_ == Expecting::kBroken; }

 private:
  enum class Expecting : uint8_t {
    kSize,
    kPrefixOrDigit,  // after a first "0", which may begin "0x"
    kFirstDigit,
    kDigit,
    kSizeLineEnd,
    kData,
    kDataCr,
    kDataLf,
    kNothing,
    kBroken
  };

  Expecting afterFramingByte(char inByte);
  Expecting afterSizeByte(char inByte);
  Expecting afterSizeLineByte(char inByte) const;

  Expecting expecting_ = Expecting::kSize;
  uint32_t chunkLeft_ = 0;
};

}  // namespace tyko::http
