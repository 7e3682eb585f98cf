#include "test_provisioning.h"

#include "test_bytes.h"
#include "test_peers.h"

namespace tyko::test {

namespace {

constexpr char kEnd = 0x01;

// The tags of SyncML, and the two of MetInf's code page.
enum Tag : char {
  kAdd = 0x05,
  kCmdId = 0x0B,
  kData = 0x0F,
  kFinal = 0x12,
  kItem = 0x14,
  kLocUri = 0x17,
  kMeta = 0x1A,
  kMsgId = 0x1B,
  kSessionId = 0x25,
  kSource = 0x27,
  kSyncBody = 0x2B,
  kSyncHdr = 0x2C,
  kSyncMl = 0x2D,
  kTarget = 0x2E,
  kVerDtd = 0x31,
  kVerProto = 0x32,
  kFormat = 0x07,
  kType = 0x13,
};

std::string bigEndian16(unsigned inValue) { return {static_cast<char>(inValue >> 8), static_cast<char>(inValue)}; }

std::string inlineText(const std::string& inText) { return '\x03' + inText + '\0'; }

// Of fewer than 16,384 bytes.
std::string opaque(const std::string& inBytes) {
  std::string length(1, static_cast<char>(inBytes.size() & 0x7F));
  if (inBytes.size() > 0x7F) length = static_cast<char>(0x80 | inBytes.size() >> 7) + length;
  return '\xC3' + length + inBytes;
}

std::string element(Tag inTag, const std::string& inContent) {
  return static_cast<char>(inTag | 0x40) + inContent + kEnd;
}

std::string textElement(Tag inTag, const std::string& inText) {
  return inText.empty() ? "" : element(inTag, inlineText(inText));
}

std::string location(Tag inTag, const std::string& inUri) {
  return inUri.empty() ? "" : element(inTag, textElement(kLocUri, inUri));
}

std::string meta(const std::string& inFormat, const std::string& inType) {
  if (inFormat.empty() && inType.empty()) return "";
  return element(kMeta, fromHex("0001") + textElement(kFormat, inFormat) + textElement(kType, inType)) +
         fromHex("0000");
}

std::string encodeItem(const BootItem& inItem) {
  const std::string data = inItem.data.empty() ? "" : element(kData, opaque(inItem.data));
  return element(kItem, location(kTarget, inItem.target) + meta(inItem.format, inItem.type) + data + inItem.moreWbxml);
}

BootItems accountItems(const std::string& inPath, BootItems inLeaves) {
  for (BootItem& leaf : inLeaves) leaf.target = inPath + "/" + leaf.target;
  inLeaves.insert(inLeaves.begin(), {inPath, "", "node"});
  return inLeaves;
}

std::string characteristicsWbxml(const ProvisioningDocument& inNodes) {
  std::string wbxml;
  for (const Characteristic& node : inNodes) {
    wbxml += fromHex("C6 50") + inlineText(node.type) + kEnd;
    for (const auto& [name, value] : node.parms)
      wbxml += fromHex("87 05") + inlineText(name) + fromHex("06") + inlineText(value) + kEnd;
    wbxml += characteristicsWbxml(node.children) + kEnd;
  }
  return wbxml;
}

std::string characteristicsXml(const ProvisioningDocument& inNodes) {
  std::string xml;
  for (const Characteristic& node : inNodes) {
    xml += "<characteristic type=\"" + node.type + "\">";
    for (const auto& [name, value] : node.parms) xml += "<parm name=\"" + name + "\" value=\"" + value + "\"/>";
    xml += characteristicsXml(node.children) + "</characteristic>";
  }
  return xml;
}

}  // namespace

std::string Notification::encode() const {
  constexpr unsigned kServerInitiated = 0x08;
  const std::string body = bigEndian16(version << 6 | uiMode << 4 | kServerInitiated) + std::string(3, '\0') +
                           bigEndian16(sessionId) + static_cast<char>(serverId.size()) + serverId + vendorData;
  return peerMd5(peerBase64(peerMd5(serverId + ":" + password)) + ":" + nonce + ":" + peerBase64(peerMd5(body))) + body;
}

BootItems dm12AccountItems(const std::string& inPath, const ProvisionedServer& inServer) {
  return accountItems(inPath, {
                                  {"ServerID", inServer.id},
                                  {"AppID", "w7"},
                                  {"Name", "Provisioned"},
                                  {"AppAddr/a/Addr", inServer.address},
                                  {"AppAddr/a/AddrType", "URI"},
                                  {"AppAuth/c/AAuthLevel", "CLCRED"},
                                  {"AppAuth/c/AAuthType", "BASIC"},
                                  {"AppAuth/c/AAuthName", inServer.userName},
                                  {"AppAuth/c/AAuthSecret", inServer.clientSecret},
                                  {"AppAuth/c/AAuthData", inServer.clientNonce},
                                  {"AppAuth/s/AAuthLevel", "SRVCRED"},
                                  {"AppAuth/s/AAuthSecret", inServer.secret},
                                  {"AppAuth/s/AAuthData", inServer.nonce},
                              });
}

BootItems dm112AccountItems(const std::string& inPath, const ProvisionedServer& inServer) {
  return accountItems(inPath, {
                                  {"ServerId", inServer.id},
                                  {"Addr", inServer.address},
                                  {"AddrType", "1"},
                                  {"PortNbr", "80"},
                                  {"ServerPW", inServer.secret},
                                  {"ServerNonce", inServer.nonce},
                                  {"UserName", inServer.userName},
                                  {"ClientPW", inServer.clientSecret},
                                  {"ClientNonce", inServer.clientNonce},
                                  {"AuthPref", "syncml:auth-basic"},
                              });
}

std::string PlainBootstrap::encode() const {
  const std::string version = isDm112 ? "1.1" : "1.2";
  const std::string header = textElement(kVerDtd, verDtd.empty() ? version : verDtd) +
                             textElement(kVerProto, "DM/" + version) + textElement(kSessionId, "0") +
                             textElement(kMsgId, msgId) + location(kTarget, "device") +
                             location(kSource, "http://dm.example.com");
  std::string add = textElement(kCmdId, cmdId) + meta(hasAddMeta ? "chr" : "", "");
  for (const BootItem& item : items) add += encodeItem(item);
  std::string body;
  for (int i = 0; i < addCount; ++i) body += element(kAdd, add);
  return fromHex(isDm112 ? "02 9F53 6A 00" : "02 A401 6A 00") +
         element(kSyncMl, element(kSyncHdr, header) + element(kSyncBody, body + static_cast<char>(kFinal)));
}

Characteristic w7Application(const ProvisionedServer& inServer) {
  return {"APPLICATION",
          {{"APPID", "w7"}, {"PROVIDER-ID", inServer.id}, {"NAME", "Provisioned"}},
          {{"APPADDR", {{"ADDR", inServer.address}}, {{"PORT", {{"PORTNBR", "80"}}}}},
           {"APPAUTH",
            {{"AAUTHLEVEL", "APPSRV"},
             {"AAUTHTYPE", "BASIC"},
             {"AAUTHNAME", inServer.userName},
             {"AAUTHSECRET", inServer.clientSecret},
             {"AAUTHDATA", inServer.clientNonce}}},
           {"APPAUTH",
            {{"AAUTHLEVEL", "CLIENT"},
             {"AAUTHTYPE", "DIGEST"},
             {"AAUTHNAME", inServer.id},
             {"AAUTHSECRET", inServer.secret},
             {"AAUTHDATA", inServer.nonce}}}}};
}

std::string provisioningWbxml(const ProvisioningDocument& inDocument) {
  return fromHex("03 0B 6A 00 C5 46 01") + characteristicsWbxml(inDocument) + kEnd;
}

std::string provisioningXml(const ProvisioningDocument& inDocument) {
  return R"(<?xml version="1.0"?><!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" )"
         R"("http://www.wapforum.org/DTD/prov.dtd"><wap-provisioningdoc version="1.0">)" +
         characteristicsXml(inDocument) + "</wap-provisioningdoc>";
}

std::string bootstrapMac(const std::string& inKey, const std::string& inMessage) {
  return toHex(peerHmacSha1(inKey, inMessage));
}

std::string pinWithCheckDigits(const std::string& inKey, const std::string& inMessage) {
  std::string pin = inKey;
  for (const char byte : peerHmacSha1(inKey, inMessage).substr(0, inKey.size()))
    pin += std::to_string(static_cast<uint8_t>(byte) % 10);
  return pin;
}

}  // namespace tyko::test
