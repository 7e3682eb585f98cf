// Decoding a typical server message, from the copy into the workspace to the freeing of its last command.
#include "bench_table.h"
#include "test_syncml.h"

namespace tyko::bench {
namespace {

constexpr int kReplaceCount = 10;

std::string serverMessage() {
  std::string body =
      "<Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
      "<TargetRef>https://dm.example.com/manage</TargetRef><SourceRef>IMEI:004400000000001</SourceRef>"
      "<Data>212</Data></Status>";
  for (int i = 0; i < kReplaceCount; ++i) {
    // The Status has CmdID 1, so the replaces take 2 to 11, which also keeps their leaf names
    // distinct.
    const std::string number = std::to_string(i + 2);
    body += "<Replace><CmdID>" + number + "</CmdID><Item><Target><LocURI>./Settings/Leaf" + number +
            "</LocURI></Target><Meta><Format xmlns='syncml:metinf'>chr</Format></Meta><Data>value " + number +
            "</Data></Item></Replace>";
  }
  return test::xmlMessage(body + "<Final/>");
}

// Both sides get the same content, but only the toolkit's copy is transcoded: libxml2 reads the
// XML text in either row.
Figure decodingAgainstLibxml2(SmlEncoding inEncoding) {
  const test::BareToolkit toolkit;
  const std::string xml = serverMessage();
  const std::string message = test::transcode(xml, SML_ENCODING_XML, inEncoding).bytes;
  // Made once, outside the timed loop, and reused by each iteration and round, so its creation is
  // not counted. The lambda below holds it and the message by reference, which works because
  // timeRatio finishes before they go out of scope.
  test::ToolkitInstance instance(inEncoding, static_cast<uint32_t>(message.size()));
  const auto decode = [&](benchmark::State& ioState) {
    for (auto _ : ioState) {
      if (instance.process(message) != SML_ERR_OK) return ioState.SkipWithError("the message was refused");
    }
  };
  return timeRatio(decode, libxml2Reading(xml));
}

const Row kXml{"Decode a message in XML, against libxml2", 1.0, "x",
               [] { return decodingAgainstLibxml2(SML_ENCODING_XML); }};
// 0.5 asks that WBXML take at most half the time libxml2 needs for the XML.
const Row kWbxml{"Decode it in WBXML, against libxml2 on the XML", 0.5, "x",
                 [] { return decodingAgainstLibxml2(SML_ENCODING_WBXML); }};

}  // namespace
}  // namespace tyko::bench
