/*
 * Relays whiteboard records between the connections that applied a media id and keeps enough of
 * them to rebuild the board for a later joiner. OnData filters each record, passes it to Keep,
 * which folds it into m_boards, and then relays the original bytes. A route table goes through
 * OnRouterTable instead, which has Replay send the kept board to the applying connection. What
 * Keep stores therefore decides what a latecomer sees, while those present get the relayed records
 * themselves.
 */
#include "WhiteboardRole.h"

#include <algorithm>

#include "Roles.h"

namespace standin {

namespace {

// The page list, data begin and data end types are absent because Replay makes them itself; one
// sent by a client is dropped.
bool Relayed(EWHITEBOARDTYPE type) {
  switch (type) {
    case WHITEBOARDTYPE_ADDDATA:
    case WHITEBOARDTYPE_APPENDDATA:
    case WHITEBOARDTYPE_CHANGEDATA:
    case WHITEBOARDTYPE_REMOVEDATA:
    case WHITEBOARDTYPE_ADDPAGE:
    case WHITEBOARDTYPE_ACTIVEPAGE:
    case WHITEBOARDTYPE_ADDDOC:
    case WHITEBOARDTYPE_MODIFYPOS:
    case WHITEBOARDTYPE_DYNAMIC:
      return true;
    default:
      return false;
  }
}

// A record with only id and type: enough for data begin and data end, and the base Replay fills in
// for the page list.
MWhiteBoardMessage Marker(const std::string& mediaId, EWHITEBOARDTYPE type) {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  return record;
}

}  // namespace

void WhiteboardRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  MWhiteBoardMessage record;
  if (!record.ParsePartialFromArray(data, length)) return;
  if (record.has_mroutertablemsg()) {
    OnRouterTable(server, c, record.mroutertablemsg());
    return;
  }
  if (c.state == 0) {
    // The route-table apply comes first.
    server.CloseLocked(c);
    return;
  }
  // Presence alone decides, so a heartbeat field set to false is echoed too.
  if (record.has_bheartbeat()) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  if (!record.has_ewhiteboardtype() || !Relayed(record.ewhiteboardtype())) return;
  if (c.mediaIds.count(record.smediaid()) == 0) return;
  Keep(record);
  const std::string_view bytes(data, static_cast<std::size_t>(length));
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if ((other != &c || record.brelayme()) && other->mediaIds.count(record.smediaid()) > 0)
      server.SendLocked(*other, 1, bytes);
}

void WhiteboardRole::Keep(const MWhiteBoardMessage& record) {
  // The first relayed record for a media id creates its board, even one that stores nothing
  // further.
  Board& board = m_boards[record.smediaid()];
  switch (record.ewhiteboardtype()) {
    case WHITEBOARDTYPE_ADDDATA:
    case WHITEBOARDTYPE_APPENDDATA:
    case WHITEBOARDTYPE_CHANGEDATA:
      board.data.push_back(record);
      return;
    case WHITEBOARDTYPE_REMOVEDATA:
      // Several records can share one data id, such as an add and its later changes; all of them
      // go at once.
      std::erase_if(board.data,
                    [&](const MWhiteBoardMessage& kept) { return kept.soperid() == record.soperid(); });
      return;
    case WHITEBOARDTYPE_ADDPAGE:
      if (std::find(board.pages.begin(), board.pages.end(), record.naddpage()) == board.pages.end())
        board.pages.push_back(record.naddpage());
      // Zero stands for no page chosen yet, so later add-page records do not move the current
      // page. If pages 1 and 2 arrive naming 1 and 2 as current, it stays 1 until an active-page
      // record says otherwise.
      if (board.currentPage == 0) board.currentPage = record.ncurrentpage();
      return;
    case WHITEBOARDTYPE_ACTIVEPAGE:
      board.currentPage = record.ncurrentpage();
      board.index = record.nindex();
      return;
    case WHITEBOARDTYPE_ADDDOC: {
      // A later record of the same file replaces it; a new file is kept beside.
      const std::string& file = record.mdocfiledescmsg().sfileid();
      const auto same = std::find_if(board.documents.begin(), board.documents.end(), [&](const auto& kept) {
        return kept.mdocfiledescmsg().sfileid() == file;
      });
      // Replacing in place keeps the file's position in the replay order.
      if (same != board.documents.end())
        *same = record;
      else
        board.documents.push_back(record);
      return;
    }
    case WHITEBOARDTYPE_DYNAMIC:
      board.presentation = record;
      return;
    // WHITEBOARDTYPE_MODIFYPOS ends up here: it is relayed to those present but not replayed to
    // later joiners.
    default:
      return;
  }
}

bool WhiteboardRole::OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table) {
  return TakeStrictRouterTable(server, c, table, *m_directory,
                               [&](const std::string& id) { Replay(server, c, id); });
}

void WhiteboardRole::Replay(Server& server, Connection& c, const std::string& mediaId) {
  const auto found = m_boards.find(mediaId);
  auto send = [&](const MWhiteBoardMessage& record) {
    server.SendLocked(c, 1, record.SerializePartialAsString());
  };
  // An active-page record alone does not bring a list; its page and index are kept and go out once
  // an add-page record has arrived.
  if (found != m_boards.end() && !found->second.pages.empty()) {
    const Board& board = found->second;
    MWhiteBoardMessage list = Marker(mediaId, WHITEBOARDTYPE_PAGELIST);
    for (std::int32_t page : board.pages) list.add_npagelist(page);
    list.set_ncurrentpage(board.currentPage);
    list.set_nindex(board.index);
    list.set_bactive(true);
    send(list);
  }
  // Begin and end go out for an unknown board too. With pages 1 and 2, three data records, one
  // document and a presentation, the joiner gets the page list, begin, the three records, the
  // document, the presentation and end.
  send(Marker(mediaId, WHITEBOARDTYPE_DATABEGIN));
  if (found != m_boards.end()) {
    for (const MWhiteBoardMessage& record : found->second.data) send(record);
    for (const MWhiteBoardMessage& document : found->second.documents) send(document);
    if (found->second.presentation) send(*found->second.presentation);
  }
  send(Marker(mediaId, WHITEBOARDTYPE_DATAEND));
}

bool WhiteboardRole::Configure(const json::Value& request, std::string&) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
