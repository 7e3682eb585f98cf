// Tree files for a device under test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tyko::test {

// Builds a tree file. Paths start with "./"; missing ancestors are made, and children keep the order they came in.
// Every node has all access types, and the root's ACL gives every command to everybody.
class TreeFile {
 public:
  TreeFile();

  // Adds the leaf, or replaces its value. A value of Format "bin" is given as raw bytes.
  TreeFile& leaf(std::string_view inPath, std::string inValue, std::string inFormat = "chr", std::string inType = "");
  TreeFile& node(std::string_view inPath);
  TreeFile& acl(std::string_view inPath, std::string inAcl);
  TreeFile& remove(std::string_view inPath);

  std::string text() const;

 private:
  struct Node {
    std::string name, acl, type, format, value;
    bool isLeaf = false;
    std::vector<Node> children;
  };

  Node& at(std::string_view inPath);
  static std::string textOf(const Node& inNode);

  Node root_;
};

enum class DmVersion { k112, k12 };

// What addAccount() writes, and so what the scripted server knows.
inline constexpr char kDeviceId[] = "IMEI:490154203237518";
inline constexpr char kServerOrigin[] = "http://dm.example";
inline constexpr char kServerUrl[] = "http://dm.example/manage";  // the port is 8080
inline constexpr char kServerId[] = "srv";
inline constexpr char kServerSecret[] = "server-secret";
inline constexpr char kServerNonce[] = "server-nonce";
inline constexpr char kClientName[] = "user";
inline constexpr char kClientSecret[] = "client-secret";
inline constexpr char kClientNonce[] = "client-nonce";

// The paths of the account that addAccount() writes, and of its leaves.
struct AccountPaths {
  explicit AccountPaths(DmVersion inVersion);

  std::string account, serverId, addr, addrType, port, authPref;
  std::string clientName, clientSecret, clientNonce, serverSecret, serverNonce;
};

// Its client uses Basic authentication.
void addAccount(TreeFile& ioTree, DmVersion inVersion);

// "./DevInfo" with DevId and Man, the account, and "./Settings/Mode" with the value "1".
TreeFile deviceTree(DmVersion inVersion);

}  // namespace tyko::test
