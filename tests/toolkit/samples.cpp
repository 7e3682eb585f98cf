/*
 * Builds SyncML message bodies as XML text from the inside out: small helpers wrap content in
 * tags, and the larger samples join the results into whole commands. Content is spliced in as it
 * stands, with no escaping, so callers pass markup or text that is already escaped. Children keep
 * the order in which they are concatenated. firstItem goes the other way and picks an Item out of
 * a decoded message.
 */
#include "samples.h"

namespace tyko::test {
namespace {

// With "Target" and "to" this gives LocURI "to" and LocName "name of to", so a swapped URI and
// name show up in a comparison.
std::string address(const std::string& inName, const std::string& inUri) {
  return element(inName, element("LocURI", inUri) + element("LocName", "name of " + inUri));
}

// CmdID goes before the children and is derived from the tag, so two commands of one name in a
// message would share an ID.
std::string command(const std::string& inName, const std::string& inChildren) {
  return element(inName, element("CmdID", "id of " + inName) + inChildren);
}

// Each holds its own name, so that two fields cannot be mixed up unseen.
std::string leaves(std::initializer_list<const char*> inNames) {
  // A name given twice yields the same text twice, so a repeated field needs its second value
  // spelled out, as TargetRef does in everyCommand.
  std::string all;
  for (const char* name : inNames) all += element(name, std::string("the ") + name);
  return all;
}

}  // namespace

std::string element(const std::string& inName, const std::string& inContent) {
  return "<" + inName + ">" + inContent + "</" + inName + ">";
}

// Each MetInf child declares the namespace itself; the leaves nested in Anchor and Mem inherit it.
std::string metInf(const std::string& inName, const std::string& inContent) {
  return "<" + inName + " xmlns='syncml:metinf'>" + inContent + "</" + inName + ">";
}

// A count of zero gives an empty string, as the count is compared before it is decremented.
std::string repeated(const std::string& inText, size_t inCount) {
  std::string all;
  while (inCount-- > 0) all += inText;
  return all;
}

std::string replaceWith(const std::string& inItemContent) { return command("Replace", element("Item", inItemContent)); }

std::string everyCommand() {
  const std::string meta = element("Meta", metInf("Format", "chr"));
  const std::string cred = element("Cred", meta + leaves({"Data"}));
  const std::string both = address("Target", "to") + address("Source", "from");
  // The entities are written by hand because element does not escape; the text they stand for is
  // "a < b & c > d".
  const std::string item = element("Item", both + meta + element("Data", "a &lt; b &amp; c &gt; d") + "<MoreData/>");
  // The second Item has a Target alone, so a list is covered together with an Item that lacks the
  // optional parts.
  const std::string items = item + element("Item", address("Target", "second"));
  const std::string fullMeta =
      element("Meta", metInf("Format", "int") + metInf("Type", "text/plain") + metInf("Mark", "final") +
                          metInf("Size", "7") + metInf("Anchor", leaves({"Last", "Next"})) + metInf("Version", "3") +
                          metInf("MaxMsgSize", "3000") + metInf("MaxObjSize", "9000") + metInf("EMI", "one") +
                          metInf("EMI", "two") + metInf("Mem", leaves({"FreeMem", "FreeID"})));
  const std::string add = command("Add", fullMeta + items);
  // TargetRef occurs twice with different texts, so a lost or reordered list entry shows. Atomic
  // holds a Sequence that holds a Copy, which covers commands nested two deep.
  return command("Status", leaves({"MsgRef", "CmdRef", "Cmd", "TargetRef"}) + element("TargetRef", "second") +
                               leaves({"SourceRef"}) + cred + element("Chal", meta) + leaves({"Data"}) + item) +
         command("Alert", "<NoResp/>" + cred + leaves({"Data"}) + items) +
         command("Atomic", "<NoResp/>" + meta + add + command("Sequence", command("Copy", meta + item))) +
         command("Delete", "<NoResp/><Archive/><SftDel/>" + cred + meta + item) +
         command("Exec", "<NoResp/>" + cred + meta + item) +
         command("Get", "<NoResp/>" + leaves({"Lang"}) + cred + meta + items) + command("Put", item) +
         command("Map", both + cred + meta + repeated(element("MapItem", both), 2)) +
         command("Results", leaves({"MsgRef", "CmdRef"}) + meta + leaves({"TargetRef", "SourceRef"}) + items) +
         command("Search", "<NoResp/><NoResults/>" + cred + both + address("Source", "second") + leaves({"Lang"}) +
                               meta + leaves({"Data"})) +
         command("Sync", "<NoResp/>" + cred + both + meta + leaves({"NumberOfChanges"}) +
                             command("Replace", "<NoResp/>" + cred + meta + item));
}

std::string putDevInf() {
  const std::string preferences = element("Rx-Pref", element("CTType", "in") + leaves({"VerCT"})) +
                                  element("Tx-Pref", element("CTType", "out") + leaves({"VerCT"}));
  const std::string full = leaves({"SourceRef", "DisplayName", "MaxGUIDSize"}) + preferences +
                           element("DSMem", "<SharedMem/>" + leaves({"MaxMem", "MaxID"})) +
                           element("SyncCap", element("SyncType", "1") + element("SyncType", "2"));
  // Leaves out the optional fields of the full DataStore, such as DisplayName and DSMem, so both
  // extremes stand in one list.
  const std::string least = element("SourceRef", "second") + preferences + element("SyncCap", leaves({"SyncType"}));
  const std::string devInf = "<DevInf xmlns='syncml:devinf'>" +
                             leaves({"VerDTD", "OEM", "Man", "Mod", "FwV", "SwV", "HwV", "DevID", "DevTyp"}) +
                             "<UTC/><SupportNumberOfChanges/><SupportLargeObjs/>" + element("DataStore", full) +
                             element("DataStore", least) +
                             element("Ext", leaves({"XNam", "XVal"}) + element("XVal", "second")) + "</DevInf>";
  return command("Put", element("Item", element("Data", devInf)));
}

std::string replaceWithTnds(const std::string& inData) {
  return replaceWith(element("Meta", metInf("Format", "xml") + metInf("Type", "application/vnd.syncml.dmtnds+xml")) +
                     element("Data", inData));
}

// items is dereferenced here, so the caller must know that decoding succeeded and that the first
// command has an Item; treeIn tests the result code first.
const SmlItem& firstItem(const DecodedMessage& inMessage) { return *inMessage.at<SmlGenericCmd>(0).items->item; }

}  // namespace tyko::test
