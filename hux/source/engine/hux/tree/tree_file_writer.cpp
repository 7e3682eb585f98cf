#include "hux_base64.h"
#include "tree_file.h"
#include "tree_internal.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Gathers small pieces into blocks, since each write may cross into Java. It keeps its first failure, and writes
// nothing after that.
class Output {
 public:
  Output(TREE_WriteFunc inWrite, void* inHandle) : write_(inWrite), handle_(inHandle) {}

  TYKO_Error result() const { return result_; }

  void put(std::string_view inText) {
    ByteReader text(inText);
    while (!text.atEnd()) {
      if (block_.remaining() == 0) flush();
      (void)block_.put(text.takeUpTo(block_.remaining()));
    }
  }

  void put(std::initializer_list<std::string_view> inPieces) {
    for (const std::string_view piece : inPieces) put(piece);
  }

  void putEscaped(std::string_view inText) {
    ByteReader text(inText);
    for (;;) {
      put(text.takeWhile([](char inByte) { return escapeOf(inByte) == nullptr; }));
      if (text.atEnd()) return;
      put({"&", escapeOf(text.takeUpTo(1).front())->name, ";"});
    }
  }

  void indent(size_t inLevel) {
    constexpr std::string_view kSpaces = "                                                                ";
    for (size_t left = inLevel * kSpacesPerLevel; left != 0;) {
      const size_t count = std::min(left, kSpaces.size());
      put(std::string_view(kSpaces.data(), count));
      left -= count;
    }
  }

  TYKO_Error flush() {
    if (result_ == TYKO_ERR_OK) result_ = write_(handle_, bytes_, static_cast<uint32_t>(block_.written()));
    block_ = ByteWriter(bytes_);
    return result_;
  }

 private:
  static constexpr size_t kBlockSize = 1024;
  static constexpr size_t kSpacesPerLevel = 2;

  static const TreeFileEscape* escapeOf(char inByte) {
    for (const TreeFileEscape& escape : kTreeFileEscapes) {
      if (escape.byte == inByte) return &escape;
    }
    return nullptr;
  }

  TREE_WriteFunc write_;
  void* handle_;
  TYKO_Error result_ = TYKO_ERR_OK;
  uint8_t bytes_[kBlockSize];
  ByteWriter block_{bytes_};
};

class TreeWriter {
 public:
  TreeWriter(TREE_WriteFunc inWrite, void* inHandle) : output_(inWrite, inHandle) {}

  TYKO_Error write(TREE_Node* inRoot) {
    const auto visitor = [](TREE_Node* inNode, TREE_WalkKind inKind, void* inSelf) {
      return static_cast<TreeWriter*>(inSelf)->visit(inNode, inKind);
    };
    output_.put({"<huxtree><version>", kTreeFileVersion, "</version>\n"});
    TYKO_TRY(TREE_walkNodes(inRoot, true, visitor, this));
    output_.put("</huxtree>\n");
    return output_.flush();
  }

 private:
  TYKO_Error visit(const TREE_Node* inNode, TREE_WalkKind inKind) {
    if (isLeftOut(inNode, inKind)) return TYKO_ERR_OK;
    if (inKind == TREE_WALK_LEAF) {
      openNode("<leaf>\n", inNode);
      writeElement("format", orEmpty(inNode->format.get()));
      TYKO_TRY(writeValue(inNode));
      closeNode("</leaf>\n");
    } else if (inKind == TREE_WALK_INTERIOR_BEFORE) {
      openNode("<node>\n", inNode);
    } else {
      closeNode("</node>\n");
    }
    return output_.result();
  }

  bool isLeftOut(const TREE_Node* inNode, TREE_WalkKind inKind) {
    if (leftOut_ == nullptr) {
      if (inNode->dynamicMode == HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT || inNode->parent == nullptr) return false;
      leftOut_ = inNode;
    }
    if (inNode == leftOut_ && inKind != TREE_WALK_INTERIOR_BEFORE) leftOut_ = nullptr;
    return true;
  }

  void openNode(std::string_view inTagLine, const TREE_Node* inNode) {
    output_.indent(level_++);
    output_.put(inTagLine);
    writeEvenEmpty("name", inNode->name.get());
    writeFlags(inNode->flags);
    writeElement("acl", orEmpty(inNode->acl.get()));
    writeElement("type", orEmpty(inNode->type.get()));
  }

  void closeNode(std::string_view inTagLine) {
    output_.indent(--level_);
    output_.put(inTagLine);
  }

  void writeFlags(TREE_NodeFlags inFlags) {
    if ((inFlags & (TREE_ACCESS_TYPES | TREE_FLAG_PERMANENT)) == 0) return;
    output_.indent(level_);
    for (const FlagElement& element : kFlagElements) {
      if ((inFlags & element.flag) != 0) output_.put({"<", element.name, "/>"});
    }
    output_.put("\n");
  }

  TYKO_Error writeValue(const TREE_Node* inLeaf) {
    std::string_view value = plainValue(inLeaf);
    ByteBuffer base64;
    if (!value.empty() && orEmpty(inLeaf->format.get()) == kBase64Format) {
      TYKO_TRY(encodeBase64(asBytes(value), base64));
      value = base64.view();
    }
    writeElement("value", value);
    return TYKO_ERR_OK;
  }

  void writeElement(std::string_view inName, std::string_view inText) {
    if (!inText.empty()) writeEvenEmpty(inName, inText);
  }

  void writeEvenEmpty(std::string_view inName, std::string_view inText) {
    output_.indent(level_);
    output_.put({"<", inName, ">"});
    output_.putEscaped(inText);
    output_.put({"</", inName, ">\n"});
  }

  Output output_;
  size_t level_ = 0;
  const TREE_Node* leftOut_ = nullptr;  // the top of the subtree that the walk is passing over
};

}  // namespace

TYKO_Error TREE_writeXml(TREE_WriteFunc inWrite, void* inHandle) {
  TREE_Node* root = TREE_findNode(".");
  return root != nullptr ? TreeWriter(inWrite, inHandle).write(root) : TYKO_ERR_INVALID_CALL;
}
