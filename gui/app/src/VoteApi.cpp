/*
 * Passes vote requests to the C functions of the facade and turns the facade's vote callbacks into
 * messages for the application. Requests are logged and then forwarded, with text converted to
 * UTF-8. Callback handlers build a message, log it and post it, in that order, because posting
 * gives the message away. Questions travel as a raw block with a length, while answers travel as
 * text without one, so the answer paths work out the size themselves for the log.
 * RegisterCallbacks must succeed before the handlers here can be reached.
 */
#include "quarv/VoteApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/VoteMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// The questions arrive as a pointer and a length and go into the message through SetData, while
// the plain fields are set one by one.
void OnVoteCreated(const char* szVoteID, const char* szVoteTitle, int nStatus, int nTotalUserCount,
                   const void* pQuestionsMem, int nQuestionsLen) {
  auto msg = std::make_unique<TVoteCreatedMsg>();
  msg->VoteID = ApiCText(szVoteID);
  msg->VoteTitle = ApiCText(szVoteTitle);
  msg->Status = nStatus;
  msg->TotalUserCount = nTotalUserCount;
  // Must come before the log call, which takes the block back out of the message with GetData and
  // GetDataSize. The log therefore holds the bytes the message carries, although the address
  // printed for pQuestionsMem is the one the facade passed.
  msg->SetData(pQuestionsMem, nQuestionsLen);
  MsgMonitor().LogRecv(TApiLogText("OnVoteCreated")
                           .Str("szVoteID", msg->VoteID)
                           .Str("szVoteTitle", msg->VoteTitle)
                           .Int("nStatus", nStatus)
                           .Int("nTotalUserCount", nTotalUserCount)
                           .Ptr("pQuestionsMem", pQuestionsMem)
                           .Int("nQuestionsLen", nQuestionsLen)
                           .Text(),
                       msg->GetData(), msg->GetDataSize());
  MsgMonitor().Post(std::move(msg));
}

void OnVoteDestroyed(const char* szVoteID) {
  auto msg = std::make_unique<TVoteDestroyedMsg>();
  msg->VoteID = ApiCText(szVoteID);
  MsgMonitor().LogRecv(TApiLogText("OnVoteDestroyed").Str("szVoteID", msg->VoteID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries a new title and questions block but no status or user count; those have callbacks of
// their own.
void OnVoteContentChanged(const char* szVoteID, const char* szVoteTitle, const void* pQuestionsMem,
                          int nQuestionsLen) {
  auto msg = std::make_unique<TVoteContentChangedMsg>();
  msg->VoteID = ApiCText(szVoteID);
  msg->VoteTitle = ApiCText(szVoteTitle);
  msg->SetData(pQuestionsMem, nQuestionsLen);
  MsgMonitor().LogRecv(TApiLogText("OnVoteContentChanged")
                           .Str("szVoteID", msg->VoteID)
                           .Str("szVoteTitle", msg->VoteTitle)
                           .Ptr("pQuestionsMem", pQuestionsMem)
                           .Int("nQuestionsLen", nQuestionsLen)
                           .Text(),
                       msg->GetData(), msg->GetDataSize());
  MsgMonitor().Post(std::move(msg));
}

// The status is passed on as the plain number received, with no check of its range here, so
// receivers must cope with values they do not know.
void OnVoteStatusChanged(const char* szVoteID, int nStatus) {
  auto msg = std::make_unique<TVoteStatusChangedMsg>();
  msg->VoteID = ApiCText(szVoteID);
  msg->Status = nStatus;
  MsgMonitor().LogRecv(
      TApiLogText("OnVoteStatusChanged").Str("szVoteID", msg->VoteID).Int("nStatus", nStatus).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnVoteTotalUserCountChanged(const char* szVoteID, int nTotalUserCount) {
  auto msg = std::make_unique<TVoteTotalUserCountChangedMsg>();
  msg->VoteID = ApiCText(szVoteID);
  msg->TotalUserCount = nTotalUserCount;
  MsgMonitor().LogRecv(TApiLogText("OnVoteTotalUserCountChanged")
                           .Str("szVoteID", msg->VoteID)
                           .Int("nTotalUserCount", nTotalUserCount)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The callback gives no length for the answers, so it is measured once up front and the same size
// serves both the message and the log. Here the log reads the facade's own buffer, which is why
// logging has to happen inside the callback.
void OnVoteRecvAnswer(const char* szVoteID, long long nUserID, const char* szAnswersXml) {
  const qsizetype size = ApiCTextSize(szAnswersXml);
  auto msg = std::make_unique<TVoteRecvAnswerMsg>();
  msg->VoteID = ApiCText(szVoteID);
  msg->UserID = nUserID;
  msg->SetData(szAnswersXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnVoteRecvAnswer")
                           .Str("szVoteID", msg->VoteID)
                           .Int("nUserID", nUserID)
                           .Ptr("szAnswersXml", szAnswersXml)
                           .Text(),
                       szAnswersXml, size);
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

// Zeroes the record, sets its size, fills the slots and returns the facade's answer. A slot left
// out below would stay null and its event would have no handler.
bool TVoteApi::RegisterCallbacks() {
  VoteCallbacks callbacks{};
  callbacks.cbSize = sizeof(VoteCallbacks);
  MsgMonitor().LogSend(TApiLogText("VoteRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slots and handlers share their names here; the right-hand sides are the functions in the
  // unnamed namespace above.
  callbacks.OnVoteCreated = &OnVoteCreated;
  callbacks.OnVoteDestroyed = &OnVoteDestroyed;
  callbacks.OnVoteContentChanged = &OnVoteContentChanged;
  callbacks.OnVoteStatusChanged = &OnVoteStatusChanged;
  callbacks.OnVoteTotalUserCountChanged = &OnVoteTotalUserCountChanged;
  callbacks.OnVoteRecvAnswer = &OnVoteRecvAnswer;
  // Kept in a variable outside the assertion, since release builds drop Q_ASSERT_X along with
  // whatever stands inside it.
  const bool registered = ::VoteRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TVoteApi::RegisterCallbacks", "the facade refused the vote callback record");
  return registered;
}

// The ID and subject are converted to UTF-8, but the questions block is forwarded as it is, with
// the caller's length. The block is also read by the log call, so pointer and length must already
// agree and the memory must stay readable until this method returns.
void TVoteApi::VoteCreate(const QString& voteId, const QString& voteSubject, int voteStatus,
                          int totalUserCount, const char* voteQuestionsXmlAddr, int questionsLen) {
  MsgMonitor().LogSend(TApiLogText("VoteCreate")
                           .Str("szVoteID", voteId)
                           .Str("szVoteSubject", voteSubject)
                           .Int("nVoteStatus", voteStatus)
                           .Int("nTotalUserCount", totalUserCount)
                           .Ptr("szVoteQuestionsXmlAddr", voteQuestionsXmlAddr)
                           .Int("nQuestionsLen", questionsLen)
                           .Text(),
                       voteQuestionsXmlAddr, questionsLen);
  ::VoteCreate(ApiWideToUtf8(voteId).constData(), ApiWideToUtf8(voteSubject).constData(), voteStatus,
               totalUserCount, voteQuestionsXmlAddr, questionsLen);
}

// Replaces subject and questions together: there is no way here to send one without the other. The
// rules for the block are the same as in VoteCreate.
void TVoteApi::VoteChangeContent(const QString& voteId, const QString& voteSubject,
                                 const char* questionsXmlAddr, int questionsLen) {
  MsgMonitor().LogSend(TApiLogText("VoteChangeContent")
                           .Str("szVoteID", voteId)
                           .Str("szVoteSubject", voteSubject)
                           .Ptr("szQuestionsXmlAddr", questionsXmlAddr)
                           .Int("nQuestionsLen", questionsLen)
                           .Text(),
                       questionsXmlAddr, questionsLen);
  ::VoteChangeContent(ApiWideToUtf8(voteId).constData(), ApiWideToUtf8(voteSubject).constData(),
                      questionsXmlAddr, questionsLen);
}

// Sends the status number unchecked. The :: prefix picks the facade function; without it the name
// would resolve to this method.
void TVoteApi::VoteChangeStatus(const QString& voteId, int voteStatus) {
  MsgMonitor().LogSend(
      TApiLogText("VoteChangeStatus").Str("szVoteID", voteId).Int("nVoteStatus", voteStatus).Text());
  ::VoteChangeStatus(ApiWideToUtf8(voteId).constData(), voteStatus);
}

void TVoteApi::VoteChangeTotalUserCount(const QString& voteId, int totalUserCount) {
  MsgMonitor().LogSend(TApiLogText("VoteChangeTotalUserCount")
                           .Str("szVoteID", voteId)
                           .Int("nTotalUserCount", totalUserCount)
                           .Text());
  ::VoteChangeTotalUserCount(ApiWideToUtf8(voteId).constData(), totalUserCount);
}

// The UTF-8 text is kept in a local because it is used several times: the logged address, the
// logged bytes and the text sent are then one and the same buffer. The size is counted in bytes,
// not characters, so a single "é" counts as 2. The facade function takes no length, which works
// because QByteArray keeps a terminating zero after its data.
void TVoteApi::VoteSendAnswer(const QString& voteId, const QString& answersXml) {
  const QByteArray answersXmlUtf8 = ApiWideToUtf8(answersXml);
  MsgMonitor().LogSend(TApiLogText("VoteSendAnswer")
                           .Str("szVoteID", voteId)
                           .Ptr("szAnswersXml", answersXmlUtf8.constData())
                           .Text(),
                       answersXmlUtf8.constData(), answersXmlUtf8.size());
  ::VoteSendAnswer(ApiWideToUtf8(voteId).constData(), answersXmlUtf8.constData());
}

// Needs just the vote ID; OnVoteDestroyed, the callback for the end of a vote, also carries
// nothing else.
void TVoteApi::VoteDestroy(const QString& voteId) {
  MsgMonitor().LogSend(TApiLogText("VoteDestroy").Str("szVoteID", voteId).Text());
  ::VoteDestroy(ApiWideToUtf8(voteId).constData());
}

}  // namespace quarv
