// Writes the seed corpus of fuzz_wb_records: one record of each type the
// whiteboard server sends, each in a file of its own, and all of them in
// one input.
//
//   make_wb_record_seeds tests/fuzz/corpus/wb_records

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "WbRecordSeeds.h"
#include "mediamessage.pb.h"

namespace {

// Sets just the media id and the type; callers add the fields their type needs and leave the rest
// unset.
MWhiteBoardMessage Typed(EWHITEBOARDTYPE type, const char* mediaId = wbseeds::kBoards[0]) {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  return record;
}

MWhiteBoardMessage Data(EWHITEBOARDTYPE type, int length) {
  MWhiteBoardMessage record = Typed(type);
  record.set_ncurrentpage(1);
  record.set_soperid("6f1c2a9e-0b7d-4c55-9a31-2e8f4d7c1b60");
  record.set_sdata("<stroke color='-16777216' width='2'><p x='10' y='12'/><p x='14' y='19'/></stroke>");
  // The length is announced as the caller gives it and is not computed from the text, which lets
  // change-data-long claim 100000 for the same short stroke.
  record.set_ndatalen(length);
  record.set_brelayme(true);
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // The order here is the order of the records in the combined input, so a record that builds on
  // another must come after it. The names become file names and must differ, or a later record
  // would overwrite an earlier one.
  std::vector<std::pair<std::string, MWhiteBoardMessage>> seeds;
  // Built without Typed, so the type field stays unset, unlike in the "null" record, which sets
  // WHITEBOARDTYPE_NULL explicitly.
  MWhiteBoardMessage beat;
  beat.set_smediaid("127.0.0.1:7005:0b3c6f1e-2d4a-4e8b-9c7d-1a2b3c4d5e6f");
  beat.set_bheartbeat(true);
  seeds.emplace_back("heartbeat", beat);
  seeds.emplace_back("null", Typed(WHITEBOARDTYPE_NULL));
  seeds.emplace_back("add-data", Data(WHITEBOARDTYPE_ADDDATA, 79));
  seeds.emplace_back("append-data", Data(WHITEBOARDTYPE_APPENDDATA, 79));
  seeds.emplace_back("change-data-long", Data(WHITEBOARDTYPE_CHANGEDATA, 100000));
  MWhiteBoardMessage remove = Typed(WHITEBOARDTYPE_REMOVEDATA);
  remove.set_ncurrentpage(1);
  // The same operation id as in Data, so in the combined input the removal names an item that the
  // earlier data records carried.
  remove.set_soperid("6f1c2a9e-0b7d-4c55-9a31-2e8f4d7c1b60");
  remove.set_ndatalen(36);
  seeds.emplace_back("remove-data", remove);
  MWhiteBoardMessage page = Typed(WHITEBOARDTYPE_ADDPAGE, wbseeds::kBoards[1]);
  page.set_naddpage(1);
  page.set_ncurrentpage(1);
  seeds.emplace_back("add-page", page);
  MWhiteBoardMessage active = Typed(WHITEBOARDTYPE_ACTIVEPAGE);
  active.set_ncurrentpage(2);
  active.set_nindex(1);
  seeds.emplace_back("active-page", active);
  seeds.emplace_back("unactivate", Typed(WHITEBOARDTYPE_UNACTIVEPAGE));
  MWhiteBoardMessage list = Typed(WHITEBOARDTYPE_PAGELIST);
  for (int id : {1, 2, 3}) list.add_npagelist(id);
  // The current page is one of the ids listed above.
  list.set_ncurrentpage(2);
  list.set_nindex(0);
  list.set_bactive(true);
  seeds.emplace_back("page-list", list);
  MWhiteBoardMessage doc = Typed(WHITEBOARDTYPE_ADDDOC, wbseeds::kBoards[1]);
  // The first mutable call creates the nested message and the later ones return the same object,
  // so the fields add up.
  doc.mutable_mdocfiledescmsg()->set_sfilename("plan.pdf");
  doc.mutable_mdocfiledescmsg()->set_sfileid("d41d8cd98f00b204e9800998ecf8427e");
  doc.mutable_mdocfiledescmsg()->set_nfilepage(3);
  seeds.emplace_back("add-doc", doc);
  // Begin and end name the same media id, given here directly instead of through kBoards.
  seeds.emplace_back("data-begin", Typed(WHITEBOARDTYPE_DATABEGIN, "elsewhere"));
  seeds.emplace_back("data-end", Typed(WHITEBOARDTYPE_DATAEND, "elsewhere"));
  MWhiteBoardMessage place = Typed(WHITEBOARDTYPE_MODIFYPOS);
  place.set_ncurrentpage(1);
  place.set_spos("<place x='0.25' y='0.5' zoom='1.5'/>");
  seeds.emplace_back("modify-pos", place);
  MWhiteBoardMessage live = Typed(WHITEBOARDTYPE_DYNAMIC, wbseeds::kBoards[1]);
  live.mutable_mdocfiledescmsg()->set_sfilename("slides.ppt");
  seeds.emplace_back("dynamic", live);
  // Announced files as a sharer sends them: a page, a page whose URL names
  // no extension, a name that must be refused, a presentation file.
  const std::pair<const char*, const char*> files[] = {
      {"WHITEBOARD_wb2_1", "http://127.0.0.1:9/wb2/doc_1.jpg"},
      {"WHITEBOARD_wb2_2", "http://127.0.0.1:9/wb2/page"},
      {"WHITEBOARD_wb2_3", "http://127.0.0.1:9/wb2/.."},
      {"WHITEBOARD_wb1", "http://127.0.0.1:9/wb1/deck.pptx.ppt"},
  };
  int n = 0;
  for (const auto& [fileId, url] : files) {
    // Only the last entry, the presentation file at n == 3, becomes a DYNAMIC record, on
    // kBoards[0]; the three before it are ADDDOC records on kBoards[1]. Reordering the table would
    // change which entry that is.
    MWhiteBoardMessage file = Typed(n == 3 ? WHITEBOARDTYPE_DYNAMIC : WHITEBOARDTYPE_ADDDOC,
                                    n == 3 ? wbseeds::kBoards[0] : wbseeds::kBoards[1]);
    file.mutable_mdocfiledescmsg()->set_sfilename("doc.odt");
    file.mutable_mdocfiledescmsg()->set_sfileid(fileId);
    file.mutable_mdocfiledescmsg()->set_sdownurl(url);
    // The harness ends a download when the page is odd and fails it when even.
    file.set_ncurrentpage(n);
    // The counter moves on only after the page is set, so names run one ahead of pages: doc-file-1
    // has page 0 and its download fails, doc-file-2 has page 1 and its download ends.
    seeds.emplace_back("doc-file-" + std::to_string(++n), file);
  }
  std::string all;
  const std::string folder = argv[1];
  for (const auto& [name, record] : seeds) {
    // The partial form serializes without insisting on required fields, which suits records that
    // set only some of them.
    const std::string framed = wbseeds::Framed(record.SerializePartialAsString());
    all += framed;
    std::ofstream(folder + "/" + name, std::ios::binary) << framed;
  }
  // A DB relay's personal-space list answer, as the harness also reads each record.
  MDBMediaMessage space;
  // This is another message type, so it cannot join the seeds list and is framed and written
  // separately.
  space.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
  space.mutable_mpersonalspacedocmsg()->set_emgropertype(EMGROPERTYPE_GET);
  // The id is above 4294967295, so it does not fit in 32 bits.
  space.mutable_mpersonalspacedocmsg()->set_nuserid(5000000101);
  // The returned pointer belongs to the list inside space, so the fields set through it are part
  // of what is serialized below.
  MFileDescMessage* stored = space.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist();
  stored->set_sfileid("d41d8cd98f00b204e9800998ecf8427e");
  // The name holds &, < and >, which need escaping wherever it is put into XML.
  stored->set_sfilename("plan & <budget>.docx");
  stored->set_nfilepage(3);
  stored->set_sdownurl("http://127.0.0.1:9/wb2/plan");
  const std::string framed = wbseeds::Framed(space.SerializePartialAsString());
  // Must come before the combined file is written; the list answer is its last record.
  all += framed;
  std::ofstream(folder + "/personal-space-list", std::ios::binary) << framed;
  std::ofstream(folder + "/all", std::ios::binary) << all;
  return 0;
}
