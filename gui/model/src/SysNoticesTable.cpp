/*
 * Keeps the system notices of the logged-in user in the SysNotices table, one row per notice ID as
 * Save writes them. Exists also compares the issue time, so a caller can tell a notice issued
 * again from one already stored.
 */
#include "quarv/SysNoticesTable.h"

#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"

namespace quarv {

// With notice 7 stored at issue time 100, asking for 7 at time 200 gives false. Save then
// overwrites that row with time 200, after which time 100 is no longer found. Without a connection
// the answer is false too.
bool TSysNoticesTable::Exists(int64_t issueTime, int64_t noticeID) {
  if (!Connected()) return false;
  return FirstID(QStringLiteral(
                     "select ID from SysNotices where OwnerUserID = :OwnerUserID and NoticeID = :NoticeID "
                     "and IssueTime = :IssueTime"),
                 {{"OwnerUserID", MyUserID()}, {"NoticeID", noticeID}, {"IssueTime", issueTime}}) != 0;
}

void TSysNoticesTable::Save(const QString& noticeTitle, const QString& noticeURL, int64_t issueTime,
                            int64_t noticeType, int64_t noticeID) {
  if (!Connected()) return;
  const ModelContext* context = GuiServices().Get<ModelContext>();
  // Without a model context the save date is stored as 0.
  const TDateTime now = context ? context->ServerNow() : 0;
  // The issue time is left out of this look-up on purpose of the update below: a reissued notice
  // replaces its earlier row.
  const int64_t id =
      FirstID(QStringLiteral(
                  "select * from SysNotices where (OwnerUserID = :OwnerUserID) and (NoticeID = :NoticeID)"),
              {{"OwnerUserID", MyUserID()}, {"NoticeID", noticeID}});
  if (id == 0) {
    Run(QStringLiteral(
            "insert into SysNotices (OwnerUserID, NoticeID, NoticeType, NoticeTitle, NoticeURL, IssueTime, "
            "SaveDate) values(:OwnerUserID, :NoticeID, :NoticeType, :NoticeTitle, :NoticeURL, :IssueTime, "
            ":SaveDate)"),
        {{"OwnerUserID", MyUserID()},
         {"NoticeID", noticeID},
         {"NoticeType", noticeType},
         {"NoticeTitle", noticeTitle},
         {"NoticeURL", noticeURL},
         {"IssueTime", issueTime},
         {"SaveDate", now}});
    return;
  }
  Run(QStringLiteral(
          "update SysNotices set NoticeType = :NoticeType, NoticeTitle = :NoticeTitle, NoticeURL = "
          ":NoticeURL, IssueTime = :IssueTime, SaveDate = :SaveDate where ID = :ID"),
      {{"NoticeType", noticeType},
       {"NoticeTitle", noticeTitle},
       {"NoticeURL", noticeURL},
       {"IssueTime", issueTime},
       {"SaveDate", now},
       {"ID", id}});
}

}  // namespace quarv
