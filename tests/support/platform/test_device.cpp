#include "test_device.h"

#include <algorithm>

#include "test_bytes.h"
#include "test_markup.h"

namespace tyko::test {

TreeFile::TreeFile() {
  root_.name = ".";
  root_.acl = "Add=*&Copy=*&Delete=*&Exec=*&Get=*&Replace=*";
}

TreeFile::Node& TreeFile::at(std::string_view inPath) {
  const size_t slash = inPath.rfind('/');
  if (slash == inPath.npos) return root_;
  std::vector<Node>& siblings = at(inPath.substr(0, slash)).children;
  const std::string_view name = inPath.substr(slash + 1);
  for (Node& sibling : siblings) {
    if (sibling.name == name) return sibling;
  }
  siblings.emplace_back().name = name;
  return siblings.back();
}

TreeFile& TreeFile::leaf(std::string_view inPath, std::string inValue, std::string inFormat, std::string inType) {
  Node& leaf = at(inPath);
  leaf.isLeaf = true;
  leaf.value = std::move(inValue);
  leaf.format = std::move(inFormat);
  leaf.type = std::move(inType);
  return *this;
}

TreeFile& TreeFile::node(std::string_view inPath) {
  at(inPath);
  return *this;
}

TreeFile& TreeFile::acl(std::string_view inPath, std::string inAcl) {
  at(inPath).acl = std::move(inAcl);
  return *this;
}

TreeFile& TreeFile::remove(std::string_view inPath) {
  const size_t slash = inPath.rfind('/');
  std::erase_if(at(inPath.substr(0, slash)).children,
                [&](const Node& inNode) { return inNode.name == inPath.substr(slash + 1); });
  return *this;
}

std::string TreeFile::textOf(const Node& inNode) {
  const auto field = [](const std::string& inTag, const std::string& inText) {
    return inText.empty() ? "" : "<" + inTag + ">" + escapeXml(inText) + "</" + inTag + ">";
  };
  std::string text = field("name", inNode.name) + (inNode.isLeaf ? "" : "<add/>") +
                     "<copy/><delete/><exec/><get/><replace/>" + field("acl", inNode.acl) + field("type", inNode.type) +
                     field("format", inNode.format) +
                     field("value", inNode.format == "bin" ? toBase64(inNode.value) : inNode.value);
  for (const Node& child : inNode.children) text += textOf(child);
  return inNode.isLeaf ? "<leaf>" + text + "</leaf>\n" : "<node>" + text + "</node>\n";
}

std::string TreeFile::text() const { return "<huxtree><version>1.02</version>\n" + textOf(root_) + "</huxtree>\n"; }

AccountPaths::AccountPaths(DmVersion inVersion) {
  const bool isDm112 = inVersion == DmVersion::k112;
  account = isDm112 ? "./SyncML/DMAcc/acc" : "./DMAcc/acc";
  const auto path = [&](const char* inLeaf112, const char* inLeaf12) {
    return account + "/" + (isDm112 ? inLeaf112 : inLeaf12);
  };
  serverId = path("ServerId", "ServerID");
  addr = path("Addr", "AppAddr/main/Addr");
  addrType = path("AddrType", "AppAddr/main/AddrType");
  port = path("PortNbr", "AppAddr/main/Port/first/PortNbr");
  authPref = path("AuthPref", "AAuthPref");
  clientName = path("UserName", "AppAuth/client/AAuthName");
  clientSecret = path("ClientPW", "AppAuth/client/AAuthSecret");
  clientNonce = path("ClientNonce", "AppAuth/client/AAuthData");
  serverSecret = path("ServerPW", "AppAuth/server/AAuthSecret");
  serverNonce = path("ServerNonce", "AppAuth/server/AAuthData");
}

void addAccount(TreeFile& ioTree, DmVersion inVersion) {
  const AccountPaths paths(inVersion);
  const bool isDm112 = inVersion == DmVersion::k112;
  ioTree.leaf(paths.serverId, kServerId)
      .leaf(paths.account + "/Name", "account name")
      .leaf(paths.addr, kServerUrl)
      .leaf(paths.addrType, isDm112 ? "1" : "URI")
      .leaf(paths.port, "8080")
      .leaf(paths.authPref, isDm112 ? "syncml:auth-basic" : "BASIC")
      .leaf(paths.clientName, kClientName)
      .leaf(paths.clientSecret, kClientSecret)
      .leaf(paths.clientNonce, kClientNonce, "bin")
      .leaf(paths.serverSecret, kServerSecret)
      .leaf(paths.serverNonce, kServerNonce, "bin");
  if (isDm112) return;
  ioTree.leaf(paths.account + "/AppAuth/client/AAuthLevel", "CLCRED")
      .leaf(paths.account + "/AppAuth/server/AAuthLevel", "SRVCRED");
}

TreeFile deviceTree(DmVersion inVersion) {
  TreeFile tree;
  tree.leaf("./DevInfo/DevId", kDeviceId).leaf("./DevInfo/Man", "Ostrel");
  addAccount(tree, inVersion);
  tree.leaf("./Settings/Mode", "1");
  return tree;
}

}  // namespace tyko::test
