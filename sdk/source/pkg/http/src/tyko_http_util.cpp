#include "tyko/http_steps.h"

#include <algorithm>

#include "tyko_http_message.h"
#include "tyko_utl_utf8.h"

using namespace tyko;

void TYKO_HTTP_getHost(const char* inUrl, const char** outHost, uint32_t* outHostLength, const char** outPath) {
  const std::string_view text = orEmpty(inUrl);
  const bool isHttp = text.starts_with(http::kHttpScheme) || text.starts_with(http::kHttpsScheme);
  const http::Url url = isHttp ? *http::splitUrl(text) : http::Url{};
  *outHost = url.host.data();
  *outHostLength = static_cast<uint32_t>(url.host.size());
  *outPath = url.path.empty() ? nullptr : url.path.data();
}

char TYKO_HTTP_toLower(char inChar) { return static_cast<char>(TYKO_PL_tolower(inChar)); }

const char* TYKO_HTTP_findNextLowerChar(const char* inText, char inLowerChar) {
  for (const char* c = orEmpty(inText); *c != '\0'; ++c) {
    if (TYKO_HTTP_toLower(*c) == inLowerChar) return c;
  }
  return nullptr;
}

const char* TYKO_HTTP_findSubString(const char* inText, const char* inPattern) {
  return TYKO_UTL_utf8casestr(inText, inPattern);
}

const char* TYKO_HTTP_findchrN(const char* inBytes, uint32_t inCount, char inChar) {
  if (inBytes == nullptr) return nullptr;
  const char* match = std::find(inBytes, inBytes + inCount, inChar);
  return match != inBytes + inCount ? match : nullptr;
}

uint32_t TYKO_HTTP_getDecNumber(const char* inText) { return http::leadingNumber(orEmpty(inText)).value_or(0); }
