// Builders of the messages that arrive unasked: notifications, and bootstrap messages of both profiles.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tyko::test {

// What the builders put into an account. `secret` and `nonce` are those with which the server proves itself.
struct ProvisionedServer {
  std::string id = "newsrv";
  std::string address = "http://dm.example.com/new";
  std::string secret = "server-secret";
  std::string nonce = "server-nonce";
  std::string userName = "new-user";
  std::string clientSecret = "client-secret";
  std::string clientNonce = "client-nonce";
};

struct Notification {
  std::string serverId;
  std::string password;
  std::string nonce;
  uint16_t sessionId = 0x1234;
  uint16_t version = 12;
  uint8_t uiMode = 1;
  std::string vendorData = {};

  // With a digest by openssl.
  std::string encode() const;
};

struct BootItem {
  std::string target;  // none when empty
  std::string data = {};
  std::string format = {};
  std::string type = {};
  std::string moreWbxml = {};  // further elements of the Item
};

using BootItems = std::vector<BootItem>;

// A complete account at that path; its node comes first.
BootItems dm12AccountItems(const std::string& inPath, const ProvisionedServer& inServer = {});
BootItems dm112AccountItems(const std::string& inPath, const ProvisionedServer& inServer = {});

struct PlainBootstrap {
  BootItems items;
  bool isDm112 = false;
  std::string msgId = "0";
  std::string cmdId = "1";
  bool hasAddMeta = false;
  int addCount = 1;
  std::string verDtd = {};  // that of the protocol when empty

  std::string encode() const;
};

struct Characteristic {
  std::string type;
  std::vector<std::pair<std::string, std::string>> parms = {};
  std::vector<Characteristic> children = {};
};

using ProvisioningDocument = std::vector<Characteristic>;

// Its children are APPADDR and the APPAUTH entries APPSRV and CLIENT, in that order. The latter holds the server's
// secret in the DM 1.2 account that is made of it.
Characteristic w7Application(const ProvisionedServer& inServer = {});

// WBXML with every text inline. It needs no other program.
std::string provisioningWbxml(const ProvisioningDocument& inDocument);

// For peerWbxml. The texts must hold no markup.
std::string provisioningXml(const ProvisioningDocument& inDocument);

// The MAC parameter of a bootstrap message, by openssl.
std::string bootstrapMac(const std::string& inKey, const std::string& inMessage);

// The PIN of the USERPINMAC method that begins with that key.
std::string pinWithCheckDigits(const std::string& inKey, const std::string& inMessage);

}  // namespace tyko::test
