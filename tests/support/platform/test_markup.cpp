/*
 * Reads XML or WBXML into a tree of elements and writes such a tree as WBXML. Both readers draw
 * their bytes through Input, which throws when they run out, and call themselves for each nested
 * element. The WBXML reader and writer share the tag tables and pass one current code page through
 * the whole recursion. A page switch holds until the next one, so both must visit the elements in
 * document order.
 */
#include "test_markup.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace tyko::test {

namespace {

constexpr int kTndsPage = 2;
constexpr int kFirstTag = 5;
// kHasContent is a bit within a tag token, the others are whole tokens. All are char, like the
// bytes they are compared with, so 0xC3 also matches where char is signed.
constexpr char kSwitchPage = 0x00, kEnd = 0x01, kInlineString = 0x03, kOpaque = '\xC3', kHasContent = 0x40;

// The names of a code page in the order of their tokens.
std::vector<std::string> tagsOf(int inPage) {
  // A name's position plus kFirstTag is its token: on page 0, Add is 0x05 and VerDTD, at position
  // 44, is 0x31. A dash keeps the place of a token without a name; dropping one would shift every
  // name behind it.
  static const char* const kPages[] = {
      "Add Alert Archive Atomic Chal Cmd CmdID CmdRef Copy Cred Data Delete Exec Final Get Item Lang LocName LocURI "
      "Map "
      "MapItem Meta MsgID MsgRef NoResp NoResults Put Replace RespURI Results Search Sequence SessionID SftDel Source "
      "SourceRef Status Sync SyncBody SyncHdr SyncML Target TargetRef - VerDTD VerProto NumberOfChanges MoreData - - - "
      "- - - - Correlator",
      "Anchor EMI Format FreeID FreeMem Last Mark MaxMsgSize Mem MetInf Next NextNonce SharedMem Size Type Version "
      "MaxObjSize",
      "AccessType ACL Add b64 bin bool chr CaseSense CIS Copy CS date DDFName DefaultValue Delete Description DFFormat "
      "DFProperties DFTitle DFType Dynamic Exec float Format Get int Man MgmtTree MIME Mod Name Node node NodeName "
      "null "
      "Occurrence One OneOrMore OneOrN Path Permanent Replace RTProperties Scope Size time Title TStamp Type Value "
      "VerDTD VerNo xml",
  };
  if (inPage < 0 || inPage > kTndsPage) throw std::runtime_error("unknown code page");
  std::vector<std::string> names;
  std::istringstream words(kPages[inPage]);
  for (std::string word; words >> word;) names.push_back(word);
  return names;
}

const std::vector<std::string>& codePage(int inPage) {
  static const std::vector<std::vector<std::string>> kPages = {tagsOf(0), tagsOf(1), tagsOf(kTndsPage)};
  return kPages.at(static_cast<size_t>(inPage));
}

// A reading position in bytes that it does not own. The views it hands out point into the caller's
// buffer, which must outlive them.
class Input {
 public:
  explicit Input(std::string_view inBytes) : rest_(inBytes) {}

  bool atEnd() const { return rest_.empty(); }

  bool consume(std::string_view inPrefix) {
    if (!rest_.starts_with(inPrefix)) return false;
    rest_.remove_prefix(inPrefix.size());
    return true;
  }

  std::string_view take(size_t inCount) {
    if (inCount > rest_.size()) throw std::runtime_error("the message is cut off");
    const std::string_view taken = rest_.substr(0, inCount);
    rest_.remove_prefix(inCount);
    return taken;
  }

  // Moves past the delimiter.
  std::string_view takeUntil(std::string_view inDelimiter) {
    // Without a delimiter, find() gives npos, which is larger than what is left, so take() throws.
    const std::string_view taken = take(rest_.find(inDelimiter));
    take(inDelimiter.size());
    return taken;
  }

  char takeByte() { return take(1)[0]; }

  uint32_t takeMultiByte() {
    // Each byte adds seven bits, the highest first, and its top bit says that another follows. The
    // bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128.
    for (uint32_t value = 0;;) {
      const char byte = takeByte();
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
  }

 private:
  std::string_view rest_;
};

// The predefined entities, and character references below 128.
std::string entityValue(std::string_view inName) {
  if (inName == "amp") return "&";
  if (inName == "lt") return "<";
  if (inName == "gt") return ">";
  if (inName.starts_with('#')) {
    const bool isHex = inName.starts_with("#x");
    const unsigned long code = std::stoul(std::string(inName.substr(isHex ? 2 : 1)), nullptr, isHex ? 16 : 10);
    // Both "#65" and "#x41" give "A". A larger code such as "#200" would need more than one byte
    // in UTF-8 and goes on to the throw.
    if (code < 0x80) return std::string(1, static_cast<char>(code));
  }
  throw std::runtime_error("unknown entity " + std::string(inName));
}

// Behind the "<".
Element readXmlElement(Input& ioInput, int inPage) {
  const std::string_view tag = ioInput.takeUntil(">");
  Element element;
  element.name = tag.substr(0, tag.find_first_of(" /"));
  // The namespace is looked for in the whole text of the tag. A tag that names neither keeps the
  // page of its parent, so one declaration covers everything nested below it.
  element.page = tag.find("syncml:metinf") != tag.npos ? 1 : tag.find("syncml:dmddf") != tag.npos ? kTndsPage : inPage;
  if (tag.ends_with('/')) return element;

  while (!ioInput.consume("</")) {
    // Must be tried before the plain "<", which would match here too and take the section for a
    // child.
    if (ioInput.consume("<![CDATA[")) {
      element.text += ioInput.takeUntil("]]>");
      element.isOpaque = true;
    } else if (ioInput.consume("<")) {
      element.children.push_back(readXmlElement(ioInput, element.page));
    } else {
      element.text += ioInput.consume("&") ? entityValue(ioInput.takeUntil(";")) : std::string(1, ioInput.takeByte());
    }
  }
  if (ioInput.takeUntil(">") != element.name) throw std::runtime_error(element.name + " is not closed");
  return element;
}

std::string multiByte(size_t inValue) {
  // The low seven bits come last and have no continuation bit; the loop puts the higher groups in
  // front. 0x1201 becomes 0xA4 0x01, and 0 still gives one byte.
  std::string bytes(1, static_cast<char>(inValue & 0x7F));
  while ((inValue >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(inValue | 0x80));
  return bytes;
}

void writeWbxml(const Element& inElement, int& ioPage, std::string& ioBytes) {
  const std::vector<std::string>& names = codePage(inElement.page);
  const auto found = std::find(names.begin(), names.end(), inElement.name);
  if (found == names.end()) throw std::runtime_error("no token for " + inElement.name);
  // Written only when the page changes, and before the tag, which is read on the new page. The
  // page stays in force after the element ends, so a SyncML element behind a MetInf one switches
  // back.
  if (inElement.page != ioPage) ioBytes += {kSwitchPage, static_cast<char>(ioPage = inElement.page)};

  const bool isEmpty = inElement.text.empty() && inElement.children.empty();
  // Add on page 0 is 0x05 when empty and 0x45 with content. Only a tag with the content bit gets
  // an end token.
  ioBytes += static_cast<char>((found - names.begin() + kFirstTag) | (isEmpty ? 0 : kHasContent));
  if (isEmpty) return;
  // Text beside child elements is not written, which drops the indentation between them.
  if (inElement.children.empty()) {
    // Opaque data carries its length, while an inline string ends at the first NUL. Text that
    // contains a NUL must therefore be marked opaque.
    ioBytes += inElement.isOpaque ? kOpaque + multiByte(inElement.text.size()) + inElement.text
                                  : kInlineString + inElement.text + '\0';
  }
  for (const Element& child : inElement.children) writeWbxml(child, ioPage, ioBytes);
  ioBytes += kEnd;
}

// Reads up to the parent's end, or to the end of the document.
void readWbxmlContent(Input& ioInput, int& ioPage, Element& ioParent) {
  // Only the document itself has no name and may stop where the input does. Inside a named
  // element, running out of bytes makes takeByte() throw.
  while (!ioParent.name.empty() || !ioInput.atEnd()) {
    const char token = ioInput.takeByte();
    if (token == kEnd) return;
    if (token == kSwitchPage && ioParent.name.empty() && ioInput.atEnd()) return;  // a terminator behind the document
    if (token == kSwitchPage) {
      ioPage = ioInput.takeByte();
    } else if (token == kInlineString) {
      // The delimiter is one NUL, hence the explicit length; a plain "" would be empty and match
      // at once.
      ioParent.text += ioInput.takeUntil({"", 1});
    } else if (token == kOpaque) {
      ioParent.text += ioInput.take(ioInput.takeMultiByte());
      ioParent.isOpaque = true;
    } else {
      // A value below kFirstTag wraps round to a huge index, and one with the 0x80 bit also lies
      // beyond the table, so the check below rejects both.
      const auto index = static_cast<size_t>((token & ~kHasContent) - kFirstTag);
      if (index >= codePage(ioPage).size()) throw std::runtime_error("unknown token");
      Element child{codePage(ioPage)[index], "", {}, ioPage};
      // The child has its own page by now, since its content may switch to another.
      if ((token & kHasContent) != 0) readWbxmlContent(ioInput, ioPage, child);
      ioParent.children.push_back(std::move(child));
    }
  }
}

}  // namespace

// Follows the first child of each name and does not turn back: if only the second Item has a
// Source, "Item/Source" finds nothing, and all() is the way to reach it. The result refers into
// this tree, which must outlive it, or to the shared nameless element.
const Element& Element::operator[](std::string_view inPath) const {
  static const Element kNone;
  const size_t slash = inPath.find('/');
  for (const Element& child : children) {
    if (child.name == inPath.substr(0, slash)) return slash == inPath.npos ? child : child[inPath.substr(slash + 1)];
  }
  return kNone;
}

std::vector<Element> Element::all(std::string_view inName) const {
  std::vector<Element> found;
  for (const Element& child : children) {
    if (child.name == inName) found.push_back(child);
  }
  return found;
}

std::string escapeXml(std::string_view inText) {
  std::string escaped;
  for (const char c : inText) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return escaped;
}

Element parseXml(std::string_view inText) {
  Input input(inText);
  if (input.consume("<?")) input.takeUntil("?>");
  if (!input.consume("<")) throw std::runtime_error("text before the root element");
  return readXmlElement(input, 0);
}

std::string toWbxml(const Element& inMessage) {
  // A message without a VerDTD gets 0x1201 as well.
  const size_t publicId = inMessage["SyncHdr/VerDTD"].text == "1.1" ? 0x0FD3 : 0x1201;
  std::string bytes = "\x02" + multiByte(publicId) + "\x6A" + '\0';  // WBXML 1.2, UTF-8, no string table
  int page = 0;
  writeWbxml(inMessage, page, bytes);
  return bytes;
}

Element parseWbxml(std::string_view inBytes) {
  Input input(inBytes);
  if (input.takeByte() != 0x02) throw std::runtime_error("not WBXML 1.2");
  if (input.takeMultiByte() == 0) input.takeMultiByte();  // the public identifier, or its index
  input.takeMultiByte();                                  // the character set
  input.take(input.takeMultiByte());                      // the string table

  Element document;
  int page = 0;
  readWbxmlContent(input, page, document);
  if (document.children.size() != 1) throw std::runtime_error("not one root element");
  return document.children[0];
}

}  // namespace tyko::test
