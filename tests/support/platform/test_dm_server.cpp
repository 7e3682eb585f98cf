#include "test_dm_server.h"

#include "md5.h"
#include "test_bytes.h"

namespace tyko::test {

namespace {

std::string tag(std::string_view inName, std::string_view inContent, std::string_view inAttributes = "") {
  if (inContent.empty()) return "";
  std::string text = "<";
  text.append(inName).append(inAttributes).append(">").append(inContent).append("</").append(inName).append(">");
  return text;
}

std::string metaField(std::string_view inName, std::string_view inText) {
  return tag(inName, inText, " xmlns='syncml:metinf'");
}

std::string metaField(std::string_view inName, size_t inNumber) {
  return metaField(inName, inNumber != 0 ? std::to_string(inNumber) : "");
}

std::string address(std::string_view inName, std::string_view inUri) {
  return tag(inName, tag("LocURI", escapeXml(inUri)));
}

std::string digestOf(std::initializer_list<std::string_view> inPieces) {
  const Md5Digest digest = md5Of(inPieces);
  return toBase64(std::string(digest.begin(), digest.end()));
}

std::string credFor(const char* inType, const std::string& inCredential) {
  return tag("Cred", dm::meta("b64", inType) + tag("Data", inCredential));
}

std::string statusesFor(const ClientMessage& inMessage, const ServerMessage& inReply) {
  int cmdId = 1000;
  const auto status = [&](const std::string& inCmdRef, const std::string& inCmd, const std::string& inChal,
                          int inCode) {
    return tag("Status", tag("CmdID", std::to_string(++cmdId)) + tag("MsgRef", inMessage.header["MsgID"].text) +
                             tag("CmdRef", inCmdRef) + tag("Cmd", inCmd) + inChal +
                             tag("Data", std::to_string(inCode)));
  };
  std::string statuses = status("0", "SyncHdr", inReply.challenge, inReply.headerStatus);
  for (const Element& command : inMessage.body.children) {
    if (command.name != "Alert" && command.name != "Replace") continue;
    statuses += status(command["CmdID"].text, command.name, "", inReply.commandStatus);
  }
  return statuses;
}

std::string numbered(std::string inCommands) {
  const std::string open = "<CmdID>";
  int cmdId = 0;
  for (size_t at = 0; (at = inCommands.find(open + "#", at)) != inCommands.npos;) {
    inCommands.replace(at += open.size(), 1, std::to_string(++cmdId));
  }
  return inCommands;
}

template <typename Part>
auto gather(const std::vector<ClientMessage>& inMessages, Part inPart) {
  decltype((inMessages[0].*inPart)()) all;
  for (const ClientMessage& message : inMessages) {
    for (auto& one : (message.*inPart)()) all.push_back(std::move(one));
  }
  return all;
}

}  // namespace

namespace dm {

std::string meta(std::string_view inFormat, std::string_view inType, size_t inSize) {
  return tag("Meta", metaField("Format", inFormat) + metaField("Type", inType) + metaField("Size", inSize));
}

std::string item(std::string_view inTarget, std::string_view inData, std::string_view inMeta, std::string_view inMore) {
  return "<Item>" + address("Target", inTarget) + std::string(inMeta) + tag("Data", escapeXml(inData)) +
         std::string(inMore) + "</Item>";
}

std::string command(std::string_view inName, std::string_view inContent) {
  return tag(inName, "<CmdID>#</CmdID>" + std::string(inContent));
}

std::string get(std::string_view inTarget) { return command("Get", item(inTarget)); }

std::string add(std::string_view inTarget, std::string_view inData, std::string_view inMeta) {
  return command("Add", item(inTarget, inData, inMeta));
}

std::string replace(std::string_view inTarget, std::string_view inData, std::string_view inMeta) {
  return command("Replace", item(inTarget, inData, inMeta));
}

std::string remove(std::string_view inTarget) { return command("Delete", item(inTarget)); }

std::string copy(std::string_view inSource, std::string_view inTarget) {
  return command("Copy", tag("Item", address("Target", inTarget) + address("Source", inSource)));
}

std::string exec(std::string_view inTarget, std::string_view inData) { return command("Exec", item(inTarget, inData)); }

std::string alert(int inCode, const std::vector<std::string>& inItemData) {
  std::string content = tag("Data", std::to_string(inCode));
  for (const std::string& data : inItemData) content += item("", data);
  return command("Alert", content);
}

std::string challenge(std::string_view inType, std::string_view inNonce) {
  return tag("Chal", tag("Meta", metaField("Format", "b64") + metaField("Type", inType) +
                                     metaField("NextNonce", toBase64(inNonce))));
}

}  // namespace dm

std::string basicCredential(std::string_view inName, std::string_view inSecret) {
  return toBase64(std::string(inName) + ":" + std::string(inSecret));
}

std::string md5Credential(std::string_view inName, std::string_view inSecret, std::string_view inNonce) {
  return digestOf({digestOf({inName, ":", inSecret}), ":", inNonce});
}

std::string hmacCredential(std::string_view inName, std::string_view inSecret, std::string_view inNonce,
                           std::string_view inBody) {
  return digestOf({digestOf({inName, ":", inSecret}), ":", inNonce, ":", digestOf({inBody})});
}

std::vector<Element> ClientMessage::statuses() const {
  std::vector<Element> all = body.all("Status");
  std::erase_if(all, [](const Element& inStatus) { return inStatus["Cmd"].text == "SyncHdr"; });
  return all;
}

std::vector<int> ClientMessage::codes() const {
  std::vector<int> codes;
  for (const Element& status : statuses()) codes.push_back(std::stoi(status["Data"].text));
  return codes;
}

std::vector<Element> ClientMessage::results() const {
  std::vector<Element> items;
  for (const Element& results : body.all("Results")) items.push_back(results["Item"]);
  return items;
}

DmServer::DmServer() {
  serve(kServerOrigin, [this](const Request& inRequest) { return answer(inRequest); });
}

void DmServer::script(std::vector<ServerMessage> inMessages) {
  script_ = std::move(inMessages);
  position_ = 0;
  received_.clear();
}

std::vector<Element> DmServer::statuses() const { return gather(received_, &ClientMessage::statuses); }
std::vector<int> DmServer::codes() const { return gather(received_, &ClientMessage::codes); }
std::vector<Element> DmServer::results() const { return gather(received_, &ClientMessage::results); }

ServerMessage DmServer::nextMessage(const ClientMessage& inMessage) {
  if (inMessage.isFinal()) awaitsFinal_ = false;
  const bool hasMore = position_ < script_.size();
  if (awaitsFinal_ && !(hasMore && script_[position_].interrupts)) return {dm::alert(1222), false};
  ServerMessage message = hasMore ? script_[position_++] : ServerMessage();
  awaitsFinal_ = awaitsFinal_ || message.isFinal;
  return message;
}

std::string DmServer::headerFor(const ClientMessage& inMessage, const ServerMessage& inReply) const {
  std::string header;
  for (const char* name : {"VerDTD", "VerProto", "SessionID", "MsgID"})
    header += tag(name, inMessage.header[name].text);
  header += address("Target", inMessage.header["Source/LocURI"].text) + address("Source", kServerUrl);

  const ServerAuth used = inReply.auth.value_or(isAccepted_ ? ServerAuth::kNone : auth);
  if (used == ServerAuth::kBasic) header += credFor("syncml:auth-basic", basicCredential(kServerId, inReply.secret));
  if (used == ServerAuth::kMd5) header += credFor("syncml:auth-md5", md5Credential(kServerId, inReply.secret, nonce));
  return tag("SyncHdr",
             header + tag("Meta", metaField("MaxMsgSize", maxMsgSize) + metaField("MaxObjSize", maxObjSize)));
}

Reply DmServer::answer(const Request& inRequest) {
  const bool isWbxml = inRequest.field("Content-Type").value_or("").ends_with("+wbxml");
  const Element root = isWbxml ? parseWbxml(inRequest.body()) : parseXml(inRequest.body());
  const ClientMessage message{inRequest, root["SyncHdr"], root["SyncBody"]};
  received_.push_back(message);

  const Element status = message.headerStatus();
  isAccepted_ = message.header["MsgID"].text != "1" && (isAccepted_ || status["Data"].text == "212");
  if (status.has("Chal/Meta/NextNonce")) nonce = fromBase64(status["Chal/Meta/NextNonce"].text);

  const ServerMessage next = nextMessage(message);
  const std::string commands = statusesFor(message, next) + numbered(next.commands) + (next.isFinal ? "<Final/>" : "");
  std::string body = tag("SyncML", headerFor(message, next) + tag("SyncBody", commands),
                         " xmlns='SYNCML:SYNCML" + message.header["VerDTD"].text + "'");
  if (next.editXml) next.editXml(body);
  if (isWbxml) body = toWbxml(parseXml(body));

  std::string fields;
  if (next.auth.value_or(auth) == ServerAuth::kHmac) {
    fields = std::string("x-syncml-hmac: algorithm=MD5, username=\"") + kServerId +
             "\", mac=" + hmacCredential(kServerId, next.secret, nonce, body) + "\r\n";
  }
  if (next.editBody) next.editBody(body);
  Reply reply = httpReply(body, fields);
  if (next.editReply) next.editReply(reply);
  return reply;
}

}  // namespace tyko::test
