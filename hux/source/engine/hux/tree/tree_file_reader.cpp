#include "hux_base64.h"
#include "tree_file.h"
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Where a token of the file begins: its line, counted from 1, and its offset in bytes, counted from 0.
struct FilePlace {
  uint64_t line = 1;
  uint64_t offset = 0;
};

// Which texts of a record are tags, shown between "<" and ">".
enum Tags : uint8_t { kNoTag = 0, kExpectedTag = 1, kFoundTag = 2, kBothTags = kExpectedTag | kFoundTag };

// A piece of the file as a log record may show it: cut short, and with control bytes and bytes above 0x7E masked, so
// that it cannot forge records or garble a terminal.
class Excerpt {
 public:
  Excerpt(std::string_view inFound, bool inIsTag, std::string_view inTail) {
    if (inIsTag) add("<");
    add(inFound);
    if (inIsTag) add(">");
    add(inTail);
    if (isCut_) TYKO_PL_memcpy(text_ + length_, "...", sizeof("..."));
  }

  const char* c_str() const { return text_; }

 private:
  static constexpr size_t kMaxShown = 40;

  void add(std::string_view inPiece) {
    for (const char byte : inPiece) {
      if (length_ == kMaxShown) {
        isCut_ = true;
        return;
      }
      text_[length_++] = isPrintableAscii(byte) ? byte : '?';
    }
  }

  char text_[kMaxShown + sizeof("...")] = {};
  size_t length_ = 0;
  bool isCut_ = false;
};

// Tells the host, whatever the debug flags, where the file breaks, what the reader expected there (its own words,
// shown whole) and what it found (an excerpt of `inFound` then `inFoundTail`), and gives back `inCode`. A value may be
// a secret, so no caller shows one. Out of line: a file breaks once, and the reader's paths stay short.
[[gnu::cold, gnu::noinline]] TYKO_Error reportPlace(TYKO_Error inCode, const FilePlace& inPlace,
                                                    std::string_view inExpected, std::string_view inFound,
                                                    Tags inTags = kNoTag, std::string_view inFoundTail = {}) {
  const bool isTag = (inTags & kExpectedTag) != 0;
  TYKO_LOG(TREE, ERROR, "Tree file, line %llu (byte %llu): expected %s%.*s%s, found %s\n",
           static_cast<unsigned long long>(inPlace.line), static_cast<unsigned long long>(inPlace.offset),
           isTag ? "<" : "", static_cast<int>(inExpected.size()), inExpected.data(), isTag ? ">" : "",
           Excerpt(inFound, (inTags & kFoundTag) != 0, inFoundTail).c_str());
  return inCode;
}

// The same for a file that is malformed.
[[gnu::cold, gnu::noinline]] TYKO_Error malformed(const FilePlace& inPlace, std::string_view inExpected,
                                                  std::string_view inFound, Tags inTags = kNoTag) {
  return reportPlace(TYKO_ERR_INVALID_INPUT, inPlace, inExpected, inFound, inTags);
}

// What may stand between a reference's "&" and its ";".
constexpr bool isReferenceByte(char inByte) {
  const char lower = static_cast<char>(inByte | 0x20);
  return isDigit(inByte) || (lower >= 'a' && lower <= 'z') || inByte == '#';
}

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

// Cuts the input into tags and texts, and knows where each begins. The input never ends in a good place: the reader
// stops at the last tag.
class Scanner {
 public:
  Scanner(TREE_ReadFunc inRead, void* inHandle) : read_(inRead), handle_(inHandle) {}

  // What lies between the "<" and ">" of the last tag; valid until more is read.
  std::string_view tag() const { return tag_; }
  // Where the last tag's "<" stands.
  const FilePlace& tagPlace() const { return tagPlace_; }

  // Where the next byte stands. Places are asked for in the order of the file, so each byte is looked at once.
  FilePlace here() {
    const size_t used = blockLength_ - input_.remaining();
    countLinesUpTo(used);
    return {line_, offsetBefore_ + used};
  }

  TYKO_Error readTag() {
    do {
      TYKO_TRY(fill());
      input_.takeWhile([](char inByte) { return static_cast<uint8_t>(inByte) <= ' '; });
    } while (input_.atEnd());
    tagPlace_ = here();
    if (!input_.consume('<')) {
      return malformed(tagPlace_, "a tag", input_.restText().substr(0, kExcerptLength));
    }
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
      const FilePlace ampersand = here();
      if (input_.consume('&')) TYKO_TRY(readReference(ampersand, outText));
    }
  }

  // No number of the file is kept.
  TYKO_Error skipInteger() {
    do {
      TYKO_TRY(fill());
      input_.takeWhile(isDigit);
    } while (input_.atEnd());
    if (input_.startsWith("<")) return TYKO_ERR_OK;
    return malformed(here(), "a digit", input_.restText().substr(0, kExcerptLength));
  }

 private:
  static constexpr uint32_t kBlockSize = 256;
  static constexpr size_t kExcerptLength = 16;

  // Out of line: the count is long, and both here() and readBlock() need it.
  [[gnu::noinline]] void countLinesUpTo(size_t inUsed) {
    line_ += static_cast<uint64_t>(std::count(block_ + counted_, block_ + inUsed, '\n'));
    counted_ = inUsed;
  }

  // Sees to it that there is input.
  TYKO_Error fill() { return input_.atEnd() ? readBlock() : TYKO_ERR_OK; }

  // Out of line: it runs once a block, and the steps that call it stay short.
  [[gnu::noinline]] TYKO_Error readBlock() {
    uint32_t count = 0;
    const TYKO_Error result = read_(handle_, block_, kBlockSize, &count);
    if (result != TYKO_ERR_OK) {
      HUX_TRACE(TREE, "readByte() Read error\n");
      return result;
    }
    if (count == 0) return malformed(here(), "more", "the end of the file");
    countLinesUpTo(blockLength_);
    counted_ = 0;
    offsetBefore_ += blockLength_;
    blockLength_ = std::min(count, kBlockSize);
    input_ = ByteReader(std::string_view(block_, blockLength_));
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

  // A reference ends at its ";"; any byte that no reference holds ends it too, so that a stray "&" is reported where it
  // stands. What follows it may be a secret, and is not shown.
  TYKO_Error readReference(const FilePlace& inAmpersand, ByteBuffer& ioText) {
    longToken_.clear();
    do {
      TYKO_TRY(fill());
      if (!longToken_.append(input_.takeWhile(isReferenceByte))) return TYKO_ERR_NO_MEMORY;
    } while (input_.atEnd());
    if (input_.consume(';')) {
      if (const std::optional<char> byte = resolveReference(longToken_.view())) return orNoMemory(ioText.append(*byte));
    }
    constexpr size_t kMaxTraced = 6;
    HUX_TRACE(TREE, "readString() Unknown escape sequence: &%.*s\n",
              static_cast<int>(std::min<size_t>(longToken_.size(), kMaxTraced)), longToken_.c_str());
    return malformed(inAmpersand, "&amp;, &lt;, &gt; or a character number", "a bare &");
  }

  TREE_ReadFunc read_;
  void* handle_;
  char block_[kBlockSize];
  uint32_t blockLength_ = 0;
  ByteReader input_;
  uint64_t offsetBefore_ = 0;  // the length of the blocks before this one
  uint64_t line_ = 1;          // the line of the block's byte at `counted_`
  size_t counted_ = 0;
  ByteBuffer longToken_;
  std::string_view tag_;
  FilePlace tagPlace_;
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
    TYKO_TRY(expectTag("huxtree"));
    TYKO_TRY(readVersion());
    TYKO_TRY(scanner_.readTag());
    TYKO_TRY(scanner_.tag() == "parent" ? placeBelowParent() : placeAtRoot());
    TYKO_TRY(readSubtree());
    return expectTag("/huxtree");
  }

 private:
  // A tag that follows a value could be the rest of a secret that holds a "<", so it is not shown.
  TYKO_Error expectTag(std::string_view inTag, bool inShowsFound = true) {
    TYKO_TRY(scanner_.readTag());
    if (scanner_.tag() == inTag) return TYKO_ERR_OK;
    if (!inShowsFound) return malformed(scanner_.tagPlace(), inTag, "another tag", kExpectedTag);
    return malformed(scanner_.tagPlace(), inTag, scanner_.tag(), kBothTags);
  }

  TYKO_Error readVersion() {
    ByteBuffer version;
    TYKO_TRY(expectTag("version"));
    const FilePlace place = scanner_.here();
    TYKO_TRY(scanner_.readString(version));
    if (version.view() != kTreeFileVersion) {
      constexpr std::string_view kExpected = "version 1.02";
      static_assert(kExpected.ends_with(kTreeFileVersion), "the record names the version that is read");
      return malformed(place, kExpected, version.view());
    }
    return expectTag("/version");
  }

  TYKO_Error placeAtRoot() {
    link_ = &TREE_Context_get()->root;
    if (*link_ == nullptr) return TYKO_ERR_OK;
    return reportPlace(TYKO_ERR_NODE_EXISTS, scanner_.tagPlace(), "<parent>, as the tree has a root", scanner_.tag(),
                       kFoundTag);
  }

  TYKO_Error placeBelowParent() {
    ByteBuffer path;
    const FilePlace place = scanner_.here();
    TYKO_TRY(scanner_.readString(path));
    parent_ = TREE_findNode(path.c_str());
    if (parent_ == nullptr) {
      return reportPlace(TYKO_ERR_PARENT_MISSING, place, "the path of an interior node", path.view(), kNoTag,
                         ", which names none");
    }
    if (TREE_isLeaf(parent_)) {
      return reportPlace(TYKO_ERR_LEAF_NODE, place, "the path of an interior node", path.view(), kNoTag, ", a leaf");
    }
    link_ = &parent_->firstChild;
    TYKO_TRY(expectTag("/parent"));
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
        return malformed(scanner_.tagPlace(), parent_ != outside ? "<node>, <leaf> or </node>" : "<node> or <leaf>",
                         tag, kFoundTag);
      }
      if (parent_ == outside) return TYKO_ERR_OK;
      TYKO_TRY(scanner_.readTag());
    }
  }

  // Ends on the tag of the first child, or on the end tag.
  TYKO_Error openInterior() {
    const FilePlace start = scanner_.tagPlace();
    TYKO_TRY(readParams());
    if (!has(kName) || has(kFormat) || has(kValue)) {
      const Parameter wrong = !has(kName) ? kName : has(kFormat) ? kFormat : kValue;
      constexpr std::string_view kExpected = "a <node> with a <name> and no <format> or <value>";
      if (wrong == kName) return malformed(start, kExpected, "none with a <name>");
      return malformed(places_[wrong], kExpected, kEndTags[wrong].substr(1), kFoundTag);
    }
    TYKO_TRY(checkName());
    if (TREE_allocInterior()) return TYKO_ERR_OK;
    HUX_TRACE(TREE, "readNode() TREE_allocInterior failed\n");
    return TYKO_ERR_NO_MEMORY;
  }

  TYKO_Error readLeaf() {
    const FilePlace start = scanner_.tagPlace();
    TYKO_TRY(readParams());
    if (!has(kName)) return malformed(start, "a <leaf> with a <name>", "none with a <name>");
    if (scanner_.tag() != "/leaf") return malformed(scanner_.tagPlace(), "</leaf>", scanner_.tag(), kFoundTag);
    TYKO_TRY(checkName());
    if (upToNul(text(kFormat)) == kBase64Format && !text(kValue).empty()) TYKO_TRY(decodeInPlace());
    if (TREE_allocLeaf()) return TYKO_ERR_OK;
    HUX_TRACE(TREE, "readNode() TREE_allocLeaf failed\n");
    return TYKO_ERR_NO_MEMORY;
  }

  // The top node of a file without <parent> is the root, which is "."; every other node bears a name that the tree
  // manager would give a node, or a path through the loaded tree would lead elsewhere than the file shows.
  TYKO_Error checkName() const {
    const std::string_view name = text(kName);
    const bool isRoot = parent_ == nullptr;
    if (isRoot ? name == "." : TREE_isNodeName(name)) return TYKO_ERR_OK;
    return malformed(places_[kName], isRoot ? "the root's name \".\"" : "a node name", name);
  }

  TYKO_Error decodeInPlace() {
    ByteBuffer& value = texts_[kValue];
    uint32_t length = 0;
    const TYKO_Error result = HUX_b64Decode(value.c_str(), value.size(), value.data(), &length, value.size());
    if (result != TYKO_ERR_OK) reportPlace(result, places_[kValue], "base64", "other bytes");
    value.truncate(length);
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
      if (parameter < kTStamp) places_[parameter] = scanner_.here();
      TYKO_TRY(parameter < kTStamp ? scanner_.readString(texts_[parameter]) : scanner_.skipInteger());
      TYKO_TRY(expectTag(kEndTags[parameter], parameter != kValue));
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
  std::array<FilePlace, kTStamp> places_;
  TREE_NodeFlags flags_ = 0;
};

}  // namespace

TYKO_Error TREE_readXml(TREE_ReadFunc inRead, void* inHandle) {
  return TREE_Context_get() != nullptr ? TreeReader(inRead, inHandle).read() : TYKO_ERR_INVALID_CALL;
}
