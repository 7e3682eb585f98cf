#include "tyko_http_message.h"

#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

namespace tyko::http {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

bool isSpaceOrTab(char inChar) { return inChar == ' ' || inChar == '\t'; }

std::string_view originWithoutDefaultPort(const Url& inUrl) {
  std::string_view origin = inUrl.origin;
  const std::string_view port = startsWithIgnoreCase(origin, kHttpsScheme) ? ":443" : ":80";
  if (origin.ends_with(port)) origin.remove_suffix(port.size());
  return origin;
}

}  // namespace

std::optional<Url> splitUrl(std::string_view inUrl) {
  const std::string_view whole = inUrl.substr(0, inUrl.find('#'));
  ByteReader reader(whole);
  std::string_view scheme;
  if (!reader.takeUntil("://", &scheme)) return std::nullopt;
  const std::string_view host = reader.takeWhile([](char inChar) { return inChar != '/'; });
  return Url{whole.substr(0, whole.size() - reader.remaining()), host, reader.restText(), whole};
}

LoggedUrl::LoggedUrl(std::string_view inUrl) {
  const std::string_view shown = inUrl.substr(0, inUrl.find_first_of("?#"));
  const auto url = splitUrl(shown);
  if (!url) {
    isWhole_ = text_.append(shown.substr(0, shown.find('/')));
    return;
  }
  std::string_view host = url->host;
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  const std::string_view scheme = url->origin.substr(0, url->origin.size() - url->host.size());
  isWhole_ = text_.appendAll({scheme, host, url->path});
}

bool isSameOrigin(const Url& inLeft, const Url& inRight) {
  return equalsIgnoreCase(originWithoutDefaultPort(inLeft), originWithoutDefaultPort(inRight));
}

bool isSafeUrl(std::string_view inUrl) {
  constexpr uint8_t kDelete = 0x7F;
  return std::all_of(inUrl.begin(), inUrl.end(), [](uint8_t inByte) { return inByte > ' ' && inByte != kDelete; });
}

bool isSafeFieldValue(std::string_view inValue) {
  return std::none_of(inValue.begin(), inValue.end(),
                      [](char inChar) { return inChar == '\r' || inChar == '\n' || inChar == '\0'; });
}

TYKO_Error appendField(ByteBuffer& ioRequest, std::string_view inBefore, std::string_view inValue,
                       std::string_view inAfter) {
  if (!isSafeFieldValue(inValue)) return TYKO_ERR_INVALID_INPUT;
  return orNoMemory(ioRequest.appendAll({inBefore, inValue, inAfter}));
}

TYKO_Error appendAuthorization(ByteBuffer& ioRequest, const Url& inUrl, const char* inForServer,
                               const char* inForProxy) {
  if (inForServer != nullptr) TYKO_TRY(appendField(ioRequest, "Authorization: Basic ", inForServer));
  if (inForProxy == nullptr || startsWithIgnoreCase(inUrl.origin, kHttpsScheme)) return TYKO_ERR_OK;
  return appendField(ioRequest, "Proxy-Authorization: Basic ", inForProxy);
}

std::optional<uint32_t> leadingNumber(std::string_view inText) {
  ByteReader reader(inText);
  reader.takeWhile(isSpaceOrTab);
  return parseNumber(reader.takeWhile([](char inChar) { return !isBlank(inChar); }));
}

std::optional<ResponseHeader> ResponseHeader::find(std::string_view inReceived, size_t inSearched) {
  const size_t end = inReceived.find(kHeaderEnd, inSearched - std::min(inSearched, kHeaderEnd.size() - 1));
  if (end == std::string_view::npos) return std::nullopt;
  return ResponseHeader(ByteReader(inReceived).takeUpTo(end + kHeaderEnd.size()));
}

std::string_view ResponseHeader::statusLine() const { return ByteReader(text_).takeUpTo(text_.find(kLineEnd)); }

uint32_t ResponseHeader::status() const {
  ByteReader reader(statusLine());
  reader.takeWhile([](char inChar) { return !isSpaceOrTab(inChar); });
  return leadingNumber(reader.restText()).value_or(0);
}

std::optional<std::string_view> ResponseHeader::field(std::string_view inStart) const {
  ByteReader reader(text_);
  std::string_view line;
  if (!reader.takeUntil(kLineEnd, &line)) return std::nullopt;
  while (reader.takeUntil(kLineEnd, &line)) {
    if (!startsWithIgnoreCase(line, inStart)) continue;
    line.remove_prefix(inStart.size());
    return line;
  }
  return std::nullopt;
}

std::optional<uint32_t> ResponseHeader::contentLength() const {
  const auto value = field("Content-Length:");
  return value && !isChunked() ? leadingNumber(*value) : 0;
}

std::string_view ChunkDecoder::decode(std::span<char> ioPiece) {
  ByteReader reader(std::string_view(ioPiece.data(), ioPiece.size()));
  size_t length = 0;
  while (!reader.atEnd() && !isComplete() && !isBroken()) {
    if (expecting_ != Expecting::kData) {
      expecting_ = afterFramingByte(reader.takeUpTo(1).front());
      continue;
    }
    const std::string_view data = reader.takeUpTo(chunkLeft_);
    TYKO_PL_memmove(ioPiece.data() + length, data.data(), data.size());
    length += data.size();
    chunkLeft_ -= static_cast<uint32_t>(data.size());
    if (chunkLeft_ == 0) expecting_ = Expecting::kDataCr;
  }
  return {ioPiece.data(), length};
}

ChunkDecoder::Expecting ChunkDecoder::afterFramingByte(char inByte) {
  switch (expecting_) {
    case Expecting::kSizeLineEnd:
      return afterSizeLineByte(inByte);
    case Expecting::kDataCr:
      return inByte == '\r' ? Expecting::kDataLf : Expecting::kBroken;
    case Expecting::kDataLf:
      return inByte == '\n' ? Expecting::kSize : Expecting::kBroken;
    default:
      return afterSizeByte(inByte);
  }
}

ChunkDecoder::Expecting ChunkDecoder::afterSizeByte(char inByte) {
  if (const int digit = hexDigitValue(inByte); digit >= 0) {
    if (chunkLeft_ > UINT32_MAX >> 4) return Expecting::kBroken;
    chunkLeft_ = chunkLeft_ << 4 | static_cast<uint32_t>(digit);
    return expecting_ == Expecting::kSize && digit == 0 ? Expecting::kPrefixOrDigit : Expecting::kDigit;
  }
  if (expecting_ == Expecting::kPrefixOrDigit && TYKO_PL_tolower(inByte) == 'x') return Expecting::kFirstDigit;
  const bool hasDigit = expecting_ == Expecting::kPrefixOrDigit || expecting_ == Expecting::kDigit;
  return hasDigit && (inByte == ';' || isBlank(inByte)) ? afterSizeLineByte(inByte) : Expecting::kBroken;
}

ChunkDecoder::Expecting ChunkDecoder::afterSizeLineByte(char inByte) const {
  if (inByte != '\n') return Expecting::kSizeLineEnd;
  return chunkLeft_ == 0 ? Expecting::kNothing : Expecting::kData;
}

}  // namespace tyko::http
