#pragma once

// The recorded videos (VODs) the server keeps for my conferences: the
// conferences that have some, on the left; the current one's VODs as
// snapshot icons on the right. Play opens a VOD's address in the web
// browser (http and https with a host only: the address comes from the
// server); Delete asks the server to delete my own VODs, and the list
// changes when the deletions are reported. The lists are asked for when
// the manager is made; the recording events keep them current, and the
// VODs live in the conference registry, so they outlive the window.
//
// Keyboard: Enter plays, Delete deletes, Ctrl+A selects every VOD; Tab
// moves between the two lists.
//
// GUI thread only.

#include <QHash>
#include <QImage>
#include <QStringList>

#include "quarv/BaseFrm.h"
#include "quarv/Conf.h"
#include "quarv/PublishedText.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;

namespace quarv {

class TIMConfListBox;
class TRecordVodAddedMsg;
class TRecordVodDeletedMsg;
class TRecordVodListReportMsg;
class TRecordVodSnapshotReportMsg;
class TUIIMUserBaseInfoChangedMsg;
class TVod;

class TConfVodMgrForm : public TBaseForm {
  Q_OBJECT
  // What the GUI probe reports: the conferences' subjects; per VOD of the
  // current conference "<caption, lines joined by " / ">|<1 with a snapshot, else 0>".
  Q_CLASSINFO("ProbeProperties", "Conferences,Vods")
  Q_PROPERTY(QStringList Conferences READ Conferences)
  Q_PROPERTY(QStringList Vods READ Vods)

 public:
  static constexpr int kClientWidth = 720;
  static constexpr int kClientHeight = 460;
  static constexpr int kConfListWidth = 220;
  // The thumbnails of the icon view and of the other views.
  static constexpr QSize kBigPicture{120, 68};
  static constexpr QSize kSmallPicture{40, 24};

  explicit TConfVodMgrForm(QWidget* owner = nullptr);
  ~TConfVodMgrForm() override;

  // The open manager brought forward, or a new one (owned by the
  // application) that asks for the VODs of every conference of mine.
  static TConfVodMgrForm* ShowForm(bool& created);

  void Translate() override;

  QStringList Conferences() const;
  QStringList Vods() const;
  TConf* CurrentConf() const { return m_currentConf; }
  // The VOD's caption: name, recorder and length.
  QString VodCaption(const TVod& vod) const;
  // The thumbnail kept for the VOD (null: none, the default picture shows).
  QImage Thumbnail(const QString& vodId, bool big) const;
  // A thumbnail of the picture for a size: black, the picture fitted and
  // centred, a grey frame.
  static QImage MakeThumbnail(const QImage& picture, const QSize& size);
  QList<TVod*> SelectedVods() const;
  void UpdateActions();

  void acVodPlayExecute();
  void acVodDeleteExecute();
  void acSelectAllExecute();

  QUARV_PUBLISHED_TEXT(ResCannotPlayVodFmt, QStringLiteral("无法点播此视频，地址不是网页地址：%s"));

  QWidget* pnlConfList = nullptr;
  QLabel* lblConfList = nullptr;
  TIMConfListBox* lbConfs = nullptr;
  QLabel* lblVodList = nullptr;
  QListWidget* lvVods = nullptr;
  QMenu* ppVodList = nullptr;
  QAction* acVodPlay = nullptr;
  QAction* acVodDelete = nullptr;
  QAction* acSelectAll = nullptr;
  QAction* acVodDetail = nullptr;
  QAction* acVodThumbnail = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowConf(TConf* conf);
  void SetCurrentConf(TConf* conf);
  void RefreshVods();
  QImage DefaultPicture(bool big) const;
  void OnVodListReport(TRecordVodListReportMsg& msg);
  void OnVodAdded(TRecordVodAddedMsg& msg);
  void OnVodDeleted(TRecordVodDeletedMsg& msg);
  void OnSnapshotReport(TRecordVodSnapshotReportMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TRefConfList m_confs;
  TConf* m_currentConf = nullptr;
  // The snapshot thumbnails by VOD id, for the icon view and the others.
  QHash<QString, QImage> m_bigPictures;
  QHash<QString, QImage> m_smallPictures;
};

}  // namespace quarv
