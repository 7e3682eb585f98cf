#include "hux_base64.h"
#include "tree_file.h"
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

// Traces why the file is refused, and gives the code for that.
#define MALFORMED(...) (HUX_TRACE(TREE, __VA_ARGS__), TYKO_ERR_INVALID_INPUT)

using namespace tyko;

namespace {

// The byte that a reference stands for, given what lies between its "&" and ";". A number counts by its low 8 bits.
std::optional<char> resolveReference(std::string_view inReference) {
  for (const TreeFileEscape& escape : kTreeFileEscapes) {
    if (escape.name == inReference) return escape.byte;
  }
  ByteReader reference(inReference);
  if (!reference.consume('#')) return std::nullopt;
  const int base = reference.consume('x') ? 16 : 10;
  if (reference.atEnd()) return std::nullopt;
  uint8_t value = 0;
  for (const char digit : reference.restText()) {
    const int digitValue = hexDigitValue(digit);
    if (digitValue < 0 || digitValue >= base) return std::nullopt;
    value = static_cast<uint8_t>(value * base + digitValue);
  }
  return static_cast<char>(value);
}

// Cuts the input into tags and texts. The input never ends in a good place: the reader stops at the last tag.
class Scanner {
 public:
  Scanner(TREE_ReadFunc inRead, void* inHandle) : read_(inRead), handle_(inHandle) {}

  // What lies between the "<" and ">" of the last tag; valid until more is read.
  std::string_view tag() const { return tag_; }

  TYKO_Error readTag() {
    do {
      TYKO_TRY(fill());
      input_.takeWhile([](char inByte) { return static_cast<uint8_t>(inByte) <= ' '; });
    } while (input_.atEnd());
    if (!input_.consume('<')) return MALFORMED("readTag() Not start of tag\n");
    return readThrough('>', &tag_);
  }

  TYKO_Error readString(ByteBuffer& outText) {
    outText.clear();
    for (;;) {
      TYKO_TRY(fill());
      if (!outText.append(input_.takeWhile([](char inByte) { return inByte != '<' && inByte != '&'; }))) {
        return TYKO_ERR_NO_MEMORY;
      }
      if (input_.startsWith("<")) return TYKO_ERR_OK;
      if (input_.consume('&')) TYKO_TRY(readReference(outText));
    }
  }

  // No number of the file is kept.
  TYKO_Error skipInteger() {
    do {
      TYKO_TRY(fill());
      input_.takeWhile(isDigit);
    } while (input_.atEnd());
    return input_.startsWith("<") ? TYKO_ERR_OK : MALFORMED("readInteger() Not a digit\n");
  }

 private:
  static constexpr uint32_t kBlockSize = 256;

  // Sees to it that there is input.
  TYKO_Error fill() { return input_.atEnd() ? readBlock() : TYKO_ERR_OK; }

  TYKO_Error readBlock() {
    uint32_t count = 0;
    const TYKO_Error result = read_(handle_, block_, kBlockSize, &count);
    if (result != TYKO_ERR_OK) {
      HUX_TRACE(TREE, "readByte() Read error\n");
      return result;
    }
    if (count == 0) return MALFORMED("readByte() EOF\n");
    input_ = ByteReader(std::string_view(block_, std::min(count, kBlockSize)));
    return TYKO_ERR_OK;
  }

  // Takes a token and its delimiter. Only a token that crosses the end of a block is copied.
  TYKO_Error readThrough(char inDelimiter, std::string_view* outToken) {
    if (input_.takeUntil(inDelimiter, outToken)) return TYKO_ERR_OK;
    longToken_.clear();
    std::string_view last;
    do {
      if (!longToken_.append(input_.takeUpTo(kBlockSize))) return TYKO_ERR_NO_MEMORY;
      TYKO_TRY(readBlock());
    } while (!input_.takeUntil(inDelimiter, &last));
    if (!longToken_.append(last)) return TYKO_ERR_NO_MEMORY;
    *outToken = longToken_.view();
    return TYKO_ERR_OK;
  }

  TYKO_Error readReference(ByteBuffer& ioText) {
    // What follows a stray "&" may be the rest of the file, secrets included.
    constexpr size_t kMaxTraced = 6;
    std::string_view reference;
    TYKO_TRY(readThrough(';', &reference));
    if (const std::optional<char> byte = resolveReference(reference)) return orNoMemory(ioText.append(*byte));
    return MALFORMED("readString() Unknown escape sequence: &%.*s\n",
                     static_cast<int>(std::min(reference.size(), kMaxTraced)), reference.data());
  }

  TREE_ReadFunc read_;
  void* handle_;
  char block_[kBlockSize];
  ByteReader input_;
  ByteBuffer longToken_;
  std::string_view tag_;
};

// The elements of a node that have content. Those from kTitle on are checked and dropped; those from kTStamp on are
// numbers.
enum Parameter { kName, kFormat, kValue, kType, kAcl, kTitle, kTStamp, kVerNo, kParameterCount };

constexpr std::string_view kEndTags[kParameterCount] = {"/name", "/format", "/value",  "/type",
                                                        "/acl",  "/title",  "/tstamp", "/verno"};

// kParameterCount for any other tag.
Parameter parameterOf(std::string_view inTag) {
  const auto opens = [inTag](std::string_view inEndTag) {
    return inEndTag.size() == inTag.size() + 1 && inEndTag.ends_with(inTag);
  };
  return static_cast<Parameter>(std::find_if(std::begin(kEndTags), std::end(kEndTags), opens) - kEndTags);
}

// 0 for any other tag.
TREE_NodeFlags flagOf(std::string_view inTag) {
  if (!inTag.ends_with('/')) return 0;
  inTag.remove_suffix(1);
  while (inTag.ends_with(' ')) inTag.remove_suffix(1);
  for (const FlagElement& element : kFlagElements) {
    if (element.name == inTag) return element.flag;
  }
  return 0;
}

class TreeReader {
 public:
  TreeReader(TREE_ReadFunc inRead, void* inHandle) : scanner_(inRead, inHandle) {}

  TYKO_Error read() {
    TYKO_TRY(expectTag("TREE_readXml", "huxtree"));
    TYKO_TRY(readVersion());
    TYKO_TRY(scanner_.readTag());
    TYKO_TRY(scanner_.tag() == "parent" ? placeBelowParent() : placeAtRoot());
    TYKO_TRY(readSubtree());
    return expectTag("TREE_readXml", "/huxtree");
  }

 private:
  TYKO_Error expectTag(const char* inStep, std::string_view inTag) {
    TYKO_TRY(scanner_.readTag());
    if (scanner_.tag() == inTag) return TYKO_ERR_OK;
    return MALFORMED("%s() <%.*s> missing\n", inStep, static_cast<int>(inTag.size()), inTag.data());
  }

  TYKO_Error readVersion() {
    ByteBuffer version;
    TYKO_TRY(expectTag("TREE_readXml", "version"));
    TYKO_TRY(scanner_.readString(version));
    if (version.view() != kTreeFileVersion) {
      return MALFORMED("TREE_readXml() Wrong version number: %s\n", version.c_str());
    }
    return expectTag("TREE_readXml", "/version");
  }

  TYKO_Error placeAtRoot() {
    link_ = &TREE_Context_get()->root;
    if (*link_ == nullptr) return TYKO_ERR_OK;
    HUX_TRACE(TREE, "TREE_readXml() No parent specified and root node already exists\n");
    return TYKO_ERR_NODE_EXISTS;
  }

  TYKO_Error placeBelowParent() {
    ByteBuffer path;
    TYKO_TRY(scanner_.readString(path));
    parent_ = TREE_findNode(path.c_str());
    if (parent_ == nullptr) {
      HUX_TRACE(TREE, "TREE_readXml() Parent node missing: %s\n", path.c_str());
      return TYKO_ERR_PARENT_MISSING;
    }
    if (TREE_isLeaf(parent_)) {
      HUX_TRACE(TREE, "TREE_readXml() Parent is a leaf node: %s\n", path.c_str());
      return TYKO_ERR_LEAF_NODE;
    }
    link_ = &parent_->firstChild;
    TYKO_TRY(expectTag("TREE_readXml", "/parent"));
    return scanner_.readTag();
  }

  // From the top node's start tag to its end tag. The nodes' parent pointers stand in for a stack.
  TYKO_Error readSubtree() {
    const TREE_Node* const outside = parent_;
    for (;;) {
      const std::string_view tag = scanner_.tag();
      if (tag == "node") {
        TYKO_TRY(openInterior());
        continue;
      }
      if (tag == "leaf") {
        TYKO_TRY(readLeaf());
      } else if (tag == "/node" && parent_ != outside) {
        link_ = &parent_->nextSibling;
        parent_ = parent_->parent;
      } else {
        return MALFORMED("readNode() Unexpected tag: %.*s\n", static_cast<int>(tag.size()), tag.data());
      }
      if (parent_ == outside) return TYKO_ERR_OK;
      TYKO_TRY(scanner_.readTag());
    }
  }

  // Ends on the tag of the first child, or on the end tag.
  TYKO_Error openInterior() {
    TYKO_TRY(readParams());
    if (!has(kName) || has(kFormat) || has(kValue)) {
      return MALFORMED("readNode() Node name not set or format or value set\n");
    }
    if (TREE_allocInterior()) return TYKO_ERR_OK;
    HUX_TRACE(TREE, "readNode() TREE_allocInterior failed\n");
    return TYKO_ERR_NO_MEMORY;
  }

  TYKO_Error readLeaf() {
    TYKO_TRY(readParams());
    if (!has(kName) || scanner_.tag() != "/leaf") return MALFORMED("readNode() Leaf name not set or </leaf> missing\n");
    if (upToNul(text(kFormat)) == kBase64Format && !text(kValue).empty()) TYKO_TRY(decodeInPlace(texts_[kValue]));
    if (TREE_allocLeaf()) return TYKO_ERR_OK;
    HUX_TRACE(TREE, "readNode() TREE_allocLeaf failed\n");
    return TYKO_ERR_NO_MEMORY;
  }

  static TYKO_Error decodeInPlace(ByteBuffer& ioValue) {
    uint32_t length = 0;
    const TYKO_Error result = HUX_b64Decode(ioValue.c_str(), ioValue.size(), ioValue.data(), &length, ioValue.size());
    if (result != TYKO_ERR_OK) HUX_TRACE(TREE, "readNode() Base64 decode failed\n");
    ioValue.truncate(length);
    return result;
  }

  // These two link the node in hand, and move on to the place of the next. False when memory is short.
  bool TREE_allocInterior() {
    Owned<TREE_Node> node = allocNode(flags_);
    if (!node) return false;
    parent_ = linkNode(std::move(node), parent_, link_);
    link_ = &parent_->firstChild;
    return true;
  }

  bool TREE_allocLeaf() {
    const std::string_view value = text(kValue);
    const uint32_t length = static_cast<uint32_t>(value.size());
    Owned<TREE_Node> leaf = allocNode(flags_ | TREE_FLAG_LEAF);
    if (!leaf || TREE_setValue(leaf.get(), 0, value.data(), length, length) != TYKO_ERR_OK) return false;
    link_ = &linkNode(std::move(leaf), parent_, link_)->nextSibling;
    return true;
  }

  Owned<TREE_Node> allocNode(TREE_NodeFlags inFlags) const {
    Owned<TREE_Node> node = makeNode(text(kName), inFlags);
    const bool isWhole = node && assignProperty(node->acl, text(kAcl)) && assignProperty(node->type, text(kType)) &&
                         assignProperty(node->format, text(kFormat));
    return isWhole ? std::move(node) : nullptr;
  }

  // Ends on the first tag that is neither a parameter nor a flag.
  TYKO_Error readParams() {
    seen_ = {};
    flags_ = 0;
    for (;;) {
      TYKO_TRY(scanner_.readTag());
      if (const TREE_NodeFlags flag = flagOf(scanner_.tag())) {
        flags_ |= flag;
        continue;
      }
      const Parameter parameter = parameterOf(scanner_.tag());
      if (parameter == kParameterCount) return TYKO_ERR_OK;
      seen_[parameter] = true;
      TYKO_TRY(parameter < kTStamp ? scanner_.readString(texts_[parameter]) : scanner_.skipInteger());
      TYKO_TRY(expectTag("readParams", kEndTags[parameter]));
    }
  }

  bool has(Parameter inParameter) const { return seen_[inParameter]; }
  std::string_view text(Parameter inParameter) const { return has(inParameter) ? texts_[inParameter].view() : ""; }

  Scanner scanner_;

  // Where the next node goes.
  TREE_Node* parent_ = nullptr;
  TREE_Node** link_ = nullptr;

  // The parameters of the node in hand. The buffers serve every node in turn.
  std::array<bool, kParameterCount> seen_{};
  std::array<ByteBuffer, kTStamp> texts_;
  TREE_NodeFlags flags_ = 0;
};

}  // namespace

TYKO_Error TREE_readXml(TREE_ReadFunc inRead, void* inHandle) {
  return TREE_Context_get() != nullptr ? TreeReader(inRead, inHandle).read() : TYKO_ERR_INVALID_CALL;
}
