/*
 * Forwards vote commands to the static calls of TVoteApi and keeps no state of its own. Where a
 * command carries questions, they are first turned into UTF-8 XML; the other commands hand their
 * arguments straight on.
 */
#include "quarv/VoteCmdSender.h"

#include "quarv/QuarvPersistent.h"
#include "quarv/VoteApi.h"

namespace quarv {

void TVoteCmdSender::CreateVote(const QString& voteId, const QString& subject, const TQuarvBase& questions,
                                int status, int totalUserCount) {
  // The XML stays in a local because the call takes a raw pointer into it. The size is in bytes,
  // not characters, and the pointer is valid until this method returns.
  const QByteArray xml = questions.SaveToXmlUtf8(true);
  TVoteApi::VoteCreate(voteId, subject, status, totalUserCount, xml.constData(),
                       static_cast<int>(xml.size()));
}

void TVoteCmdSender::ChangeContent(const QString& voteId, const QString& subject,
                                   const TQuarvBase& questions) {
  const QByteArray xml = questions.SaveToXmlUtf8(true);
  TVoteApi::VoteChangeContent(voteId, subject, xml.constData(), static_cast<int>(xml.size()));
}

void TVoteCmdSender::ChangeStatus(const QString& voteId, int status) {
  TVoteApi::VoteChangeStatus(voteId, status);
}
void TVoteCmdSender::ChangeTotalUserCount(const QString& voteId, int totalUserCount) {
  TVoteApi::VoteChangeTotalUserCount(voteId, totalUserCount);
}
void TVoteCmdSender::SendAnswer(const QString& voteId, const QString& answersXml) {
  TVoteApi::VoteSendAnswer(voteId, answersXml);
}
void TVoteCmdSender::DestroyVote(const QString& voteId) { TVoteApi::VoteDestroy(voteId); }

}  // namespace quarv
