// SyncML messages as element trees, read and written without the engine's toolkit. Malformed input throws
// std::runtime_error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tyko::test {

struct Element {
  std::string name;
  std::string text;
  std::vector<Element> children;
  int page = 0;           // of WBXML: 0 SyncML, 1 MetInf, 2 TNDS
  bool isOpaque = false;  // the text stood in a CDATA section, or as opaque data

  // The first descendant at a path such as "Item/Source/LocURI"; an element without a name when there is none.
  const Element& operator[](std::string_view inPath) const;
  bool has(std::string_view inPath) const { return !(*this)[inPath].name.empty(); }

  // The children of that name.
  std::vector<Element> all(std::string_view inName) const;
};

std::string escapeXml(std::string_view inText);

// The namespaces "syncml:metinf" and "syncml:dmddf1.2" select the pages.
Element parseXml(std::string_view inText);

// The public identifier follows the VerDTD of the message.
std::string toWbxml(const Element& inMessage);

Element parseWbxml(std::string_view inBytes);

}  // namespace tyko::test
