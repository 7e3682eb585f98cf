/*
 * Checks the toolkit's allocation, freeing and copying of its message structures without encoding
 * or decoding anything. Each allocator runs under injected allocation faults and must return
 * either nothing or a structure whose required parts are present and whose optional parts are
 * null. The other tests cover the edges: kinds that the common free function refuses, and contents
 * that are not plain terminated text.
 */
#include "samples.h"

namespace tyko::test {
namespace {

// Fails each allocation in turn, then shows the whole structure to `inCheck`. The runner reports what leaks.
template <typename Structure, typename Free, typename Check>
void expectMade(Structure* (*inAlloc)(), Free inFree, Check inCheck) {
  // A null result must coincide exactly with a fault that fired: a swallowed failure breaks the
  // equality just as a needless null does.
  forEachFault(allocationFaults(), [&] {
    Structure* made = inAlloc();
    EXPECT_EQ(made == nullptr, allocationFaults().fired());
    if (made != nullptr) {
      EXPECT_TRUE(inCheck(*made));
    }
    // Also runs in the rounds where made is null, so each free function passed in has to accept
    // null.
    inFree(made);
  });
}

TEST(Structures, AllocatorsMakeTheRequiredPartsOrNothing) {
  // One function frees all the structures that begin with a kind; the lists and the MetInf and
  // DevInf parts further down need their own.
  const auto free = KX_smlFreeProtoElement;
  expectMade(KX_smlAllocSyncHdr, free,
             [](auto& h) { return h.kind == 20 && h.MsgID && h.Source->LocURI && !h.Source->LocName && !h.Cred; });
  expectMade(KX_smlAllocDelete, free, [](auto& c) { return c.kind == 7 && c.items->item && !c.items->next; });
  expectMade(KX_HUS_allocGeneric, free, [](auto& c) { return c.kind == 23 && c.CmdID && !c.Meta; });
  expectMade(KX_smlAllocAlert, free, [](auto& c) { return c.kind == 3 && c.items->item && !c.Data; });
  expectMade(KX_smlAllocSequence, free, [](auto& c) { return c.kind == 14 && c.CmdID; });
  expectMade(KX_smlAllocSync, free, [](auto& c) { return c.kind == 17 && c.CmdID && !c.Target; });
  expectMade(KX_smlAllocExec, free, [](auto& c) { return c.kind == 8 && c.item && !c.item->Data; });
  expectMade(KX_smlAllocPut, free, [](auto& c) { return c.kind == 11 && c.items; });
  expectMade(KX_smlAllocMap, free, [](auto& c) { return c.kind == 10 && c.mapItems->mapItem->Target->LocURI; });
  expectMade(KX_smlAllocResults, free, [](auto& c) { return c.kind == 12 && c.CmdRef && !c.MsgRef && c.items; });
  expectMade(KX_smlAllocSearch, free, [](auto& c) { return c.kind == 13 && c.Meta && c.sources->source->LocURI; });
  expectMade(KX_smlAllocStatus, free, [](auto& c) { return c.kind == 16 && c.MsgRef && c.Data && !c.items; });
  expectMade(KX_smlAllocTargetRefList, KX_smlFreeTargetRefList, [](auto& l) { return l.ref && !l.next; });
  expectMade(KX_smlAllocMetInfMem, KX_smlFreeMetinfMem, [](auto& m) { return m.FreeID && !m.SharedMem; });
  expectMade(KX_smlAllocDevInfDevInf, KX_smlFreeDevInfDevInf, [](auto& d) { return d.DevTyp && !d.Man; });
  expectMade(KX_smlAllocDevInfDatastoreList, KX_smlFreeDevInfDatastoreList,
             [](auto& l) { return l.datastore->Tx->xmit->VerCT && l.datastore->DSMem && !l.datastore->DisplayName; });
  expectMade(KX_smlAllocDevInfCtcapList, KX_smlFreeDevInfCtcapList,
             [](auto& l) { return l.ctCap->CTType && l.ctCap->properties->prop->property->name; });
}

// The element lives on the stack and must not be released, so the kind has to be judged before
// anything is freed. None of these values is a kind expected from the allocators above.
TEST(Structures, AKindThatHeadsNoStructureIsNotFreed) {
  for (const int kind : {0, 1, 5, 15, 18, 24, 25}) {
    SmlUnknownProtoElement onTheStack{static_cast<SmlProtoElement>(kind)};
    EXPECT_EQ(KX_smlFreeProtoElement(&onTheStack), SML_ERR_UNKNOWN_PROTO_ELEMENT) << kind;
  }
}

TEST(Structures, CopiesAreTerminatedAndNeverReadAnExtensionAsBytes) {
  // The length of 3 takes in the embedded zero and leaves out 'c'. The copy must therefore be 61
  // 00 62 plus a terminator, where strlen would have stopped after one byte.
  char bytes[] = {'a', '\0', 'b', 'c'};
  const SmlPcdata opaque{SML_PCDATA_OPAQUE, SML_EXT_SYNCML, 3, bytes};
  const OwnedPcdata copy(KX_smlPcdataDup(&opaque));
  EXPECT_EQ(copy->contentType, SML_PCDATA_OPAQUE);
  EXPECT_EQ(toHex({static_cast<char*>(copy->content), copy->length + 1}), "61006200");

  TndsMgmtTree tree{};
  // Here content points to a tree and length is a marker, so using them as bytes and a count would
  // read the wrong memory.
  const SmlPcdata extension{SML_PCDATA_EXTENSION, SML_EXT_TNDS, SML_TNDS_LENGTH_MARKER, &tree};
  EXPECT_EQ(KX_smlPcdataDup(&extension), nullptr);
  EXPECT_EQ(textOf(&extension), "");
  const SmlPcdata empty{};
  // Empty content must convert to an empty string and not to null, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(OwnedText(KX_smlPcdata2String(&empty)).get(), "");
}

}  // namespace
}  // namespace tyko::test
