// The whiteboard module on a recording core: what it registers, the records
// it sends read back by the schema's own compiler, the dispatch of received
// records, and the pages of a whiteboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProtocDecode.h"
#include "RegistrationRows.h"
#include "SkriboTestSupport.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

namespace msg = hubrix::msg;
using skribo_test::kOwn;
using skribo_test::SkriboOnFakeCore;

// Every record is decoded as the same message type, route apply and heartbeat included. Comparing
// decoded text instead of bytes makes a failure name the field that differs.
std::string Decode(const std::string& bytes) {
  return palvo::test::ProtocDecode("MWhiteBoardMessage", {"def.proto", "mediamessage.proto"}, bytes);
}

TEST(SkriboRegistrations, TheBasesThenItsTableInOrderAndUninitialiseRemovesAll) {
  // The core comes before the module so that it is destroyed after it: Initialize hands the module
  // a pointer to it.
  fundara_test::FakeCore core;
  CSkribo skribo;
  ASSERT_TRUE(skribo.Initialize(&core));
  // Rows with fewer values leave the remaining members at their defaults. A new handler in the
  // module needs its row here, at the place where it is registered.
  const fundara_test::RegistrationRow expected[] = {
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_LOGIN},
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_GETMEDIACONFIG},
      {msg::kOnImDisconnected, nullptr, 0, 0},
      {msg::kUseProxy, "CMediaController::OnUseProxy", 0, 0},
      {msg::kCreateWBoardChannel, "CSkribo::CreateWBoardChannel"},
      {msg::kCreateShareDocChannel, "CSkribo::CreateShareDocChannel"},
      {msg::kCloseWBoardChannel, "CSkribo::CloseWBoardChannel"},
      {msg::kAddPage, "CSkribo::AddPage"},
      {msg::kWBoardActivePage, "CSkribo::ActivePage"},
      {msg::kWBoardAddData, "CSkribo::AddWBoardData"},
      {msg::kWBoardAppendData, "CSkribo::AppendWBoardData"},
      {msg::kWBoardChangeData, "CSkribo::ChangeWBoardData"},
      {msg::kWBoardDeleteData, "CSkribo::RemoveWBoardData"},
      {msg::kWBoardDownloadPageBackground, "CSkribo::DownLoadPageDoc"},
      {msg::kEndTransFile, "CSkribo::EndTransFile", 1},
      {msg::kOnFileTransFailure, "CSkribo::OnTransFail"},
      {msg::kWBoardEnumServerDocs, "CSkribo::GetPersonalSpaceDocDesc", 1},
      {msg::kWBoardDeleteServerDoc, "CSkribo::DelPersonalSpaceDocDesc", 1},
      {msg::kWBoardChangePlace, "CSkribo::ModifyPos"},
      {msg::kRecvDBMediaMsg, "CSkribo::OnRecvDBMediaMsg", 0, 0, 0, hubrix::kAnyPool},
      {msg::kHeartBeatSend, "CSkribo::SendHeartBeat", skribo::kMediaType},
      {msg::kHeartBeatOverTime, "CSkribo::OnHeartBeatOverTime", skribo::kMediaType},
  };
  fundara_test::ExpectRegistrations(core, expected);
  // The rows compare by symbol and would still match if an id got another number. This pins one of
  // them by value.
  EXPECT_EQ(msg::kAddPage, 10202);
  skribo.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

// The whole decoded text is compared, so a record that sets one field too many fails just like one
// that lacks a field.
TEST(SkriboRecords, EachRecordCarriesItsFieldsOnly) {
  namespace records = skribo::records;
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  };
  // nDataLen is derived from the text: "<o/>" gives 4. Empty data still writes both sData and
  // nDataLen 0, so the receiver can tell it from absent data. In the add and active page rows the
  // two numbers differ, which would show swapped arguments.
  const Case cases[] = {
      {"route apply", records::RouteApply(kOwn, "wb1"),
       "mRouterTableMsg {\n  eRouterType: EROUTERTYPE_APPLY\n  nUserID: 5000000101\n  sMediaIDList: \"wb1\"\n"
       "  bServer: false\n}\n"},
      {"heartbeat", records::HeartBeat("127.0.0.1:7005:k"),
       "sMediaID: \"127.0.0.1:7005:k\"\nbHeartBeat: true\n"},
      {"add page", records::AddPage("wb1", 3, 1),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_ADDPAGE\nnAddPage: 3\nnCurrentPage: 1\n"},
      {"active page", records::ActivePage("wb1", 2, 4),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_ACTIVEPAGE\nnCurrentPage: 2\nnIndex: 4\n"},
      {"un-activate", records::Unactivate("wb1"),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_UNACTIVEPAGE\n"},
      {"append", records::Data("wb1", WHITEBOARDTYPE_APPENDDATA, 2, "d-1", "<o/>", true),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_APPENDDATA\nnCurrentPage: 2\nsData: \"<o/>\"\n"
       "nDataLen: 4\nsOperID: \"d-1\"\nbRelayMe: true\n"},
      {"add, empty", records::Data("wb1", WHITEBOARDTYPE_ADDDATA, 1, "d-2", "", false),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_ADDDATA\nnCurrentPage: 1\nsData: \"\"\nnDataLen: "
       "0\n"
       "sOperID: \"d-2\"\nbRelayMe: false\n"},
      // The length of the data id's text, not of any data.
      {"remove", records::Remove("wb1", 2, "0f3a-77"),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_REMOVEDATA\nnCurrentPage: 2\nnDataLen: 7\n"
       "sOperID: \"0f3a-77\"\n"},
      {"position", records::ModifyPos("wb1", 1, "<place x='3'/>"),
       "sMediaID: \"wb1\"\neWhiteBoardType: WHITEBOARDTYPE_MODIFYPOS\nnCurrentPage: 1\n"
       "sPos: \"<place x=\\'3\\'/>\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.text);
  }
}

TEST(SkriboPageList, TheTextNamesEveryPageInOrder) {
  EXPECT_EQ(skribo::PageListText({}), "<pagelist/>");
  EXPECT_EQ(skribo::PageListText({1}), "<pagelist><page id='1'/></pagelist>");
  // The gap between 2 and 5 shows that ids are written as given and not renumbered by position.
  EXPECT_EQ(skribo::PageListText({1, 2, 5}),
            "<pagelist><page id='1'/><page id='2'/><page id='5'/></pagelist>");
}

// The creator's first opening makes page 1: the GUI hears of it and it
// goes to the server behind the queue; a reconnection adds nothing.
TEST_F(SkriboOnFakeCore, TheCreatorsFirstOpeningMakesPageOneOnce) {
  skribo.AddWhiteBoardObj(skribo::kBlankWhiteBoard, "wb1", true, "dir\\");
  // No proxy has been attached yet, so this record can only be queued; it marks what has to leave
  // first once the channel opens.
  ASSERT_TRUE(skribo.WithWhiteBoard("wb1", [](CWhiteBoardObj& board) {
    board.SendMediaData(skribo::records::ModifyPos("wb1", 1, "queued"));
  }));
  // Taken just before the opening, so that only events caused by OnOpenOK are compared.
  const std::size_t mark = Mark();
  skribo.OnOpenOK("wb1", proxy);
  EXPECT_EQ(Events(mark),
            (std::vector<std::string>{"20205\ts:wb1\ti:1", "20206\tl:5000000101\ts:wb1\ti:1\ti:0"}));
  std::vector<std::string> sent = proxy->Sent();
  // Exactly two records: the queued one, then page 1. Swapping them would let the server see the
  // new page ahead of older traffic.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Decode(sent[0]), Decode(skribo::records::ModifyPos("wb1", 1, "queued")));
  EXPECT_EQ(Decode(sent[1]), Decode(skribo::records::AddPage("wb1", 1, 1)));

  // Dropping the proxy and opening again plays a reconnection. The count stays at 2, so the queue
  // was emptied by the first opening and page 1 is not announced to the server again.
  skribo.WithWhiteBoard("wb1", [](CWhiteBoardObj& board) { board.ClearProxy(); });
  skribo.OnOpenOK("wb1", proxy);
  EXPECT_EQ(proxy->Sent().size(), 2u);
  skribo.WithWhiteBoard("wb1",
                        [](CWhiteBoardObj& board) { EXPECT_EQ(board.PageIDs(), std::vector<int>{1}); });
}

TEST_F(SkriboOnFakeCore, AddPageIdAndTheAddPageSteps) {
  // Not the creator, so the opening makes no page and the first step finds an empty list. With
  // page 1 already there, a request for 7 would give 2 instead of 1.
  Open("wb1", false);
  // The steps share one board, and each starts from the pages and the current page the step before
  // it left. Moving or inserting a step changes the expectations of those after it.
  struct Step {
    const char* what;
    std::function<std::int32_t(CWhiteBoardObj&)> run;
    std::int32_t result;
    std::vector<std::int32_t> pages;
    std::vector<std::string> events;
  };
  // AddPageID returns the new id, or 0 when the requested one is already known. The number asked
  // for is not used for a new page: 9 after page 1 gives 2. The capture is by value because the
  // lambda outlives this call.
  const auto addId = [](std::int32_t requested) {
    return [requested](CWhiteBoardObj& board) { return board.AddPageID(requested); };
  };
  // The constant 0 only satisfies the result check; for remote pages the list and the events are
  // what is tested.
  const auto remote = [](std::int32_t page) {
    return [page](CWhiteBoardObj& board) {
      board.RemoteAddPage(page);
      return 0;
    };
  };
  // The announced and the stored number may differ: remote page 8 arriving at {1, 2} is stored as
  // 3, the last plus one, while event 20205 still carries 8.
  const Step steps[] = {
      {"the first is 1 whatever was asked", addId(7), 1, {1}, {}},
      {"a known id adds nothing", addId(1), 0, {1}, {}},
      {"the next is the last + 1", addId(9), 2, {1, 2}, {}},
      {"a known remote page is announced and not added", remote(2), 0, {1, 2}, {"20205\ts:wb1\ti:2"}},
      {"remote page 1 also shows page 1",
       remote(1),
       0,
       {1, 2},
       {"20205\ts:wb1\ti:1", "20206\tl:0\ts:wb1\ti:1\ti:0"}},
      {"a new remote page appends last + 1", remote(8), 0, {1, 2, 3}, {"20205\ts:wb1\ti:8"}},
      {"a local page not made active keeps the current one",
       [](CWhiteBoardObj& board) {
         // Page 4 is added while page 1 stays current, so the record sent carries nAddPage 4 and
         // nCurrentPage 1, and no 20206 follows.
         board.LocalAddPage(false);
         return board.CurrentPage();
       },
       1,
       {1, 2, 3, 4},
       {"20205\ts:wb1\ti:4"}},
      {"an active page becomes current, and is sent on request",
       [](CWhiteBoardObj& board) {
         // The user id 77 shows up in the event only; the record sent carries just the page 3 and
         // the index 2.
         board.ActivePage(77, 3, 2, true);
         return board.CurrentPage();
       },
       3,
       {1, 2, 3, 4},
       {"20206\tl:77\ts:wb1\ti:3\ti:2"}},
      {"a local page made active is announced as current; the current page stays",
       [](CWhiteBoardObj& board) {
         // The event and the record both name page 5 as current, yet the board itself still
         // answers 3. Code that reads CurrentPage right after a local add must not expect the new
         // page.
         board.LocalAddPage(true);
         return board.CurrentPage();
       },
       3,
       {1, 2, 3, 4, 5},
       {"20205\ts:wb1\ti:5", "20206\tl:5000000101\ts:wb1\ti:5\ti:0"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t mark = Mark();
    // The result and the page list are read inside one callback, so both describe the board
    // directly after the step.
    skribo.WithWhiteBoard("wb1", [&](CWhiteBoardObj& board) {
      EXPECT_EQ(step.run(board), step.result);
      EXPECT_EQ(board.PageIDs(), step.pages);
    });
    EXPECT_EQ(Events(mark), step.events);
  }
  const std::vector<std::string> sent = proxy->Sent();
  // No route apply without a connection key; two add pages and an active page.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Decode(sent[0]), Decode(skribo::records::AddPage("wb1", 4, 1)));
  EXPECT_EQ(Decode(sent[1]), Decode(skribo::records::ActivePage("wb1", 3, 2)));
  EXPECT_EQ(Decode(sent[2]), Decode(skribo::records::AddPage("wb1", 5, 5)));
}

// A second 154 for a known whiteboard: the new identity, the old pages.
TEST_F(SkriboOnFakeCore, ASecondOpeningOverwritesTheIdentityAndKeepsThePages) {
  Open("wb1", true);
  // Type, creator flag and directory all differ from the first opening, so each of the checks
  // below would notice a value that was kept. Page 1 comes from the creator's opening and must
  // survive.
  skribo.AddWhiteBoardObj(skribo::kSharedDocument, "wb1", false, "other\\");
  skribo.WithWhiteBoard("wb1", [](CWhiteBoardObj& board) {
    EXPECT_EQ(board.Type(), skribo::kSharedDocument);
    EXPECT_FALSE(board.IsCreator());
    EXPECT_EQ(board.DocDir(), "other\\");
    EXPECT_EQ(board.PageIDs(), std::vector<int>{1});
  });
}

// Sets nothing beyond the media id and type, so a case built on it shows what the dispatch does
// when the other fields are absent.
MWhiteBoardMessage Typed(const std::string& mediaId, EWHITEBOARDTYPE type) {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  return record;
}

// Page 2 and data id "d-1" are fixed, which is why the data events read "i:2" and "s:d-1". The
// length is optional because an absent one and a 0 are treated differently: absent means all the
// data, 0 means none.
MWhiteBoardMessage DataRecord(const std::string& mediaId, EWHITEBOARDTYPE type, const std::string& data,
                              std::optional<int> length) {
  MWhiteBoardMessage record = Typed(mediaId, type);
  record.set_ncurrentpage(2);
  record.set_soperid("d-1");
  record.set_sdata(data);
  if (length) record.set_ndatalen(*length);
  return record;
}

// Every received record is acknowledged with its media id first (188);
// then what it is decides what the GUI hears.
TEST_F(SkriboOnFakeCore, TheReceiveDispatch) {
  // Only wb1 and wb2 get an object. The rows with "nobody" depend on that id having none.
  Open("wb1", false);
  Open("wb2", false, skribo::kSharedDocument);
  MWhiteBoardMessage beatWithMore = Typed("wb1", WHITEBOARDTYPE_ADDPAGE);
  // Set to false on purpose: the presence of the field makes the record a heartbeat, not its
  // value. The add page it also carries must therefore raise no event.
  beatWithMore.set_bheartbeat(false);
  beatWithMore.set_naddpage(4);
  MWhiteBoardMessage list = Typed("wb1", WHITEBOARDTYPE_PAGELIST);
  for (int id : {1, 2, 3}) list.add_npagelist(id);
  list.set_ncurrentpage(3);
  list.set_nindex(1);
  list.set_bactive(true);
  // Keeps the current page 3 and the index 1 of the list but loses the active flag and all ids, so
  // only 20207 is expected and no 20206.
  MWhiteBoardMessage quiet = list;
  quiet.clear_bactive();
  quiet.clear_npagelist();
  MWhiteBoardMessage active = Typed("wb2", WHITEBOARDTYPE_ACTIVEPAGE);
  active.set_ncurrentpage(2);
  active.set_nindex(5);
  MWhiteBoardMessage place = Typed("nobody", WHITEBOARDTYPE_MODIFYPOS);
  place.set_ncurrentpage(3);
  place.set_spos("<p/>");
  MWhiteBoardMessage remove = Typed("wb1", WHITEBOARDTYPE_REMOVEDATA);
  remove.set_ncurrentpage(2);
  remove.set_soperid("d-9");
  MWhiteBoardMessage addPage = Typed("wb2", WHITEBOARDTYPE_ADDPAGE);
  addPage.set_naddpage(1);
  struct Case {
    const char* what;
    MWhiteBoardMessage record;
    std::vector<std::string> events;  // after the acknowledgement
    // Null means the row doesn't check the active whiteboard; it does not claim that none is
    // active.
    const char* active = nullptr;     // the active whiteboard afterwards, when it changes
  };
  // The rows run in order against the same two boards. The number after "y:" is the length
  // delivered: 2 of 4 bytes stays 2, while 4096 and -3 both become 4, so a length from the wire
  // cannot reach beyond the data.
  const Case cases[] = {
      {"type 1 is ignored", Typed("wb1", WHITEBOARDTYPE_NULL), {}},
      {"type 8 is ignored", Typed("wb1", WHITEBOARDTYPE_UNACTIVEPAGE), {}},
      {"a heartbeat is not dispatched, whatever it carries", beatWithMore, {}},
      {"add data", DataRecord("wb1", WHITEBOARDTYPE_ADDDATA, "<o/>", 4), {"20201\ts:wb1\ti:2\ts:d-1\ty:4"}},
      {"append data of 0 bytes",
       DataRecord("wb1", WHITEBOARDTYPE_APPENDDATA, "", 0),
       {"20202\ts:wb1\ti:2\ts:d-1\ty:0"}},
      {"change data, a shorter length",
       DataRecord("wb1", WHITEBOARDTYPE_CHANGEDATA, "<o/>", 2),
       {"20203\ts:wb1\ti:2\ts:d-1\ty:2"}},
      {"a length above the data is cut to it",
       DataRecord("wb1", WHITEBOARDTYPE_ADDDATA, "<o/>", 4096),
       {"20201\ts:wb1\ti:2\ts:d-1\ty:4"}},
      {"a negative length is cut to the data",
       DataRecord("wb1", WHITEBOARDTYPE_ADDDATA, "<o/>", -3),
       {"20201\ts:wb1\ti:2\ts:d-1\ty:4"}},
      {"an absent length is all of it",
       DataRecord("wb1", WHITEBOARDTYPE_ADDDATA, "<o/>", std::nullopt),
       {"20201\ts:wb1\ti:2\ts:d-1\ty:4"}},
      {"remove data", remove, {"20204\ts:wb1\ti:2\ts:d-9"}},
      {"a page list, active",
       list,
       {"20207\ts:wb1\ts:<pagelist><page id='1'/><page id='2'/><page id='3'/></pagelist>\ti:3\ti:1",
        "20206\tl:0\ts:wb1\ti:3\ti:1"},
       "wb1"},
      {"an empty page list, not active", quiet, {"20207\ts:wb1\ts:<pagelist/>\ti:3\ti:1"}},
      {"an active page", active, {"20206\tl:0\ts:wb2\ti:2\ti:5"}, "wb2"},
      {"a remote page 1", addPage, {"20205\ts:wb2\ti:1", "20206\tl:0\ts:wb2\ti:1\ti:0"}, "wb2"},
      {"data begin without an object", Typed("nobody", WHITEBOARDTYPE_DATABEGIN), {"20215\ts:nobody"}},
      {"data end without an object", Typed("nobody", WHITEBOARDTYPE_DATAEND), {"20216\ts:nobody"}},
      {"a position without an object", place, {"20217\ts:nobody\ti:3\ts:<p/>"}},
      {"data without an object is dropped", DataRecord("nobody", WHITEBOARDTYPE_ADDDATA, "<o/>", 4), {}},
      {"a page list without an object is dropped",
       [&] {
         // A copy of the valid list with only the media id changed, so the missing object is the
         // sole reason for the drop.
         MWhiteBoardMessage orphan = list;
         orphan.set_smediaid("nobody");
         return orphan;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t mark = Mark();
    Receive(c.record.SerializePartialAsString());
    // The acknowledgement is expected in every row, even where the record is ignored or its
    // whiteboard is unknown, and before any other event.
    std::vector<std::string> expected{"188\ts:" + c.record.smediaid()};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(Events(mark), expected);
    if (c.active) EXPECT_EQ(skribo.ActiveMediaID(), c.active);
  }
  skribo.WithWhiteBoard("wb1", [](CWhiteBoardObj& board) {
    EXPECT_TRUE(board.PageIDs().empty());  // the last page list had none
    // The empty list cleared the ids, yet the last page is still 3, so LastPage cannot be read as
    // the end of the current id list.
    EXPECT_EQ(board.LastPage(), 3);
  });
}

// Bytes that are no record name no media id: nothing is acknowledged.
TEST_F(SkriboOnFakeCore, ARecordThatDoesNotParseIsDroppedWithoutAcknowledgement) {
  Open("wb1", false);
  // Taken after the opening, so that its events cannot be mistaken for an answer to the bad bytes.
  const std::size_t mark = Mark();
  for (const std::string& bytes : {std::string("\xff\xff\xff", 3), std::string("\x12\x02\x08", 3)})
    Receive(bytes);
  EXPECT_TRUE(Events(mark).empty());
}

// Switching to another whiteboard of the same type tells the server that
// the one before is no longer shown; one of another type is left alone.
TEST_F(SkriboOnFakeCore, ActivatingAnotherWhiteboardUnactivatesThePreviousOfItsType) {
  Open("wb1", false);
  Open("wb2", false);
  Open("doc", false, skribo::kSharedDocument);
  // The first activation has no predecessor, the second un-activates wb1, the third is of another
  // type and sends nothing, and repeating "doc" must not un-activate it. That leaves one record in
  // all.
  skribo.SetActiveMediaID("wb1", skribo::kBlankWhiteBoard);
  skribo.SetActiveMediaID("wb2", skribo::kBlankWhiteBoard);
  skribo.SetActiveMediaID("doc", skribo::kSharedDocument);
  skribo.SetActiveMediaID("doc", skribo::kSharedDocument);
  const std::vector<std::string> sent = proxy->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Decode(sent[0]), Decode(skribo::records::Unactivate("wb1")));
  EXPECT_EQ(skribo.ActiveMediaID(), "doc");
}

}  // namespace
