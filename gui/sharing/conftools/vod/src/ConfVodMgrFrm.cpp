/*
 * Keeps a window of VOD icons in step with the conferences' own VOD lists. Bus messages change a
 * conference's VodList first, and then ShowConf or RefreshVods rebuilds the icons from it. An icon
 * stores just its VOD id, which SelectedVods looks up again in m_currentConf, so a rebuild leaves
 * no stale pointers in the items. Thumbnails are kept apart by VOD id and so survive rebuilds.
 * Deleting only sends a request; the icon goes when OnVodDeleted hears of it.
 */
#include "quarv/ConfVodMgrFrm.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/FadexFile.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMConfListBox.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/RecordCmdSender.h"
#include "quarv/RecordMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/Vod.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The item's VOD id.
constexpr int kVodIdRole = Qt::UserRole + 1;
// Shared by the default picture and the snapshot thumbnails, so both kinds get the same frame.
const QColor kVodFrameColour(128, 128, 128);

QLabel* NewVodHeader(QWidget* parent, const char* name) {
  auto* header = new QLabel(parent);
  header->setObjectName(QString::fromLatin1(name));
  header->setContentsMargins(8, 4, 8, 4);
  skinseam::Attach(header, QStringLiteral("ConfVodMgrHeader"));
  return header;
}

}  // namespace

TConfVodMgrForm::TConfVodMgrForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("ConfVodMgrForm"));
  SetBorderStyle(bsSizeable);

  pnlConfList = new QWidget(this);
  pnlConfList->setObjectName(QStringLiteral("pnlConfList"));
  pnlConfList->setFixedWidth(kConfListWidth);
  lblConfList = NewVodHeader(pnlConfList, "lblConfList");
  // The box works on m_confs itself, so whoever changes that list must call RefreshRows
  // afterwards, as ShowConf does.
  lbConfs = new TIMConfListBox(pnlConfList, &m_confs);
  lbConfs->setObjectName(QStringLiteral("lbConfs"));
  lbConfs->DrawOptions().SetAvatarSize(aseSmall);
  auto* confColumn = new QVBoxLayout(pnlConfList);
  confColumn->setContentsMargins(0, 0, 0, 0);
  confColumn->setSpacing(0);
  confColumn->addWidget(lblConfList);
  confColumn->addWidget(lbConfs, 1);
  // Covers the mouse only. A selection moved by keyboard is picked up in eventFilter when the key
  // is released.
  connect(lbConfs, &TIMConfListBox::MouseDown, this, [this](Qt::MouseButton, const QPoint&) {
    if (TConf* conf = lbConfs->GetSelectedConf()) SetCurrentConf(conf);
  });
  lbConfs->installEventFilter(this);

  auto* vodColumn = new QWidget(this);
  lblVodList = NewVodHeader(vodColumn, "lblVodList");
  lvVods = new QListWidget(vodColumn);
  lvVods->setObjectName(QStringLiteral("lvVods"));
  lvVods->setViewMode(QListView::IconMode);
  lvVods->setIconSize(kBigPicture);
  // Each cell is 160 by 120: the 120 by 68 picture plus room for the caption, which has a line
  // break in it.
  lvVods->setGridSize(QSize(kBigPicture.width() + 40, kBigPicture.height() + 52));
  lvVods->setResizeMode(QListView::Adjust);
  lvVods->setMovement(QListView::Static);
  lvVods->setWordWrap(true);
  lvVods->setTextElideMode(Qt::ElideRight);
  lvVods->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvVods->setContextMenuPolicy(Qt::DefaultContextMenu);
  lvVods->installEventFilter(this);
  auto* vods = new QVBoxLayout(vodColumn);
  vods->setContentsMargins(0, 0, 0, 0);
  vods->setSpacing(0);
  vods->addWidget(lblVodList);
  vods->addWidget(lvVods, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(pnlConfList);
  layout->addWidget(vodColumn, 1);
  resize(kClientWidth, kClientHeight);
  setTabOrder(lbConfs, lvVods);

  // A null run leaves the action unconnected, as for the two view actions below.
  auto action = [this](const char* name, void (TConfVodMgrForm::*run)()) {
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(name));
    if (run != nullptr) connect(a, &QAction::triggered, this, run);
    return a;
  };
  acVodPlay = action("acVodPlay", &TConfVodMgrForm::acVodPlayExecute);
  acVodDelete = action("acVodDelete", &TConfVodMgrForm::acVodDeleteExecute);
  acSelectAll = action("acSelectAll", &TConfVodMgrForm::acSelectAllExecute);
  acSelectAll->setShortcut(QKeySequence::SelectAll);
  // With this context the shortcut works while the form or one of its children has focus. The
  // action is therefore added to the form too, since being in the pop-up menu alone would not give
  // it that reach.
  acSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(acSelectAll);
  // Kept in the action list, shown nowhere: the view is always the icons.
  acVodDetail = action("acVodDetail", nullptr);
  acVodThumbnail = action("acVodThumbnail", nullptr);
  acVodDetail->setVisible(false);
  acVodThumbnail->setVisible(false);
  ppVodList = new QMenu(this);
  ppVodList->setObjectName(QStringLiteral("ppVodList"));
  ppVodList->addAction(acVodPlay);
  ppVodList->addSeparator();
  ppVodList->addAction(acVodDelete);
  ppVodList->addSeparator();
  ppVodList->addAction(acSelectAll);
  connect(lvVods, &QListWidget::itemDoubleClicked, this, [this] { acVodPlayExecute(); });
  connect(lvVods, &QListWidget::itemSelectionChanged, this, &TConfVodMgrForm::UpdateActions);

  // The handlers use the widgets and actions, so they are registered only after all of those
  // exist.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfVodMgrForm::OnVodListReport);
  bus.AddListener(this, &TConfVodMgrForm::OnVodAdded);
  bus.AddListener(this, &TConfVodMgrForm::OnVodDeleted);
  bus.AddListener(this, &TConfVodMgrForm::OnSnapshotReport);
  bus.AddListener(this, &TConfVodMgrForm::OnUserBaseInfoChanged);
  UpdateActions();
}

// One call drops every handler registered for this form; a message sent later would otherwise
// reach a destroyed object.
TConfVodMgrForm::~TConfVodMgrForm() { WindowCtx().Bus().RemoveListener(this); }

TConfVodMgrForm* TConfVodMgrForm::ShowForm(bool& created) {
  if (auto* open = TQuarvVclfn::FindForm<TConfVodMgrForm>()) {
    created = false;
    TPalvoFormfn::ShowAndActivate(open);
    return open;
  }
  created = true;
  // The constructor registers the listeners, so the form is made before the requests go out and
  // can hear their answers.
  auto* form = CreateForm<TConfVodMgrForm>(nullptr);
  WindowContext& app = WindowCtx();
  const TRefConfList& mine = app.MyConfs();
  for (int i = 0; i < mine.GetCount(); ++i) app.CmdSenders().Conf().EnumVods(mine.GetItem(i)->ConfID);
  TPalvoFormfn::CenterForm(form);
  form->show();
  form->activateWindow();
  return form;
}

// The order matters: the source texts are set, the base class translates them, and only then are
// the accessible names copied from the results. The icons are rebuilt last.
void TConfVodMgrForm::Translate() {
  setWindowTitle(QStringLiteral("会议视频点播"));
  lblConfList->setText(QStringLiteral("会议列表"));
  lblVodList->setText(QStringLiteral("视频列表"));
  acVodPlay->setText(QStringLiteral("点播"));
  acVodDelete->setText(QStringLiteral("删除"));
  acSelectAll->setText(QStringLiteral("全选"));
  acVodDetail->setText(QStringLiteral("详细信息"));
  acVodThumbnail->setText(QStringLiteral("缩略图"));
  TBaseForm::Translate();
  setAccessibleName(windowTitle());
  lbConfs->setAccessibleName(lblConfList->text());
  lvVods->setAccessibleName(lblVodList->text());
  RefreshVods();
}

// ---- the lists ----

QStringList TConfVodMgrForm::Conferences() const {
  QStringList subjects;
  for (int i = 0; i < m_confs.GetCount(); ++i) subjects << m_confs.GetItem(i)->Subject;
  return subjects;
}

QStringList TConfVodMgrForm::Vods() const {
  QStringList rows;
  if (m_currentConf == nullptr) return rows;
  const TVodList& list = m_currentConf->VodList();
  for (int i = 0; i < list.GetCount(); ++i) {
    const TVod& vod = *list.GetItem(i);
    rows << VodCaption(vod).replace(QLatin1Char('\n'), QStringLiteral(" / ")) + QLatin1Char('|') +
                QString::number(m_bigPictures.contains(vod.VodID) ? 1 : 0);
  }
  return rows;
}

QString TConfVodMgrForm::VodCaption(const TVod& vod) const {
  // The cast comes before the multiplication so that the product is worked out in 64 bits: a
  // VodTime of 3,000,000 gives 3,000,000,000, more than a 32-bit int can hold.
  const QString length = TPalvofn::FormatDuration(static_cast<int64_t>(vod.VodTime) * 1000);
  // A recorder who is not among the known users is left out of the caption. The values go in
  // through a single arg call, so a "%2" inside a VOD's name stays plain text.
  if (const TUser* user = WindowCtx().AllUsers().FindUser(vod.UserID))
    return QStringLiteral("%1 %2\n%3").arg(vod.VodName, user->GetDisplayName(), length);
  return QStringLiteral("%1\n%2").arg(vod.VodName, length);
}

QImage TConfVodMgrForm::Thumbnail(const QString& vodId, bool big) const {
  // An id without a thumbnail gives a null QImage, because that is the hash's default value.
  return (big ? m_bigPictures : m_smallPictures).value(vodId);
}

QImage TConfVodMgrForm::DefaultPicture(bool big) const {
  const QSize size = big ? kBigPicture : kSmallPicture;
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  QPainter g(&picture);
  // The icon's side is two thirds of the height, rounded down. For 120 by 68 that is 45, placed at
  // (37, 11); for 40 by 24 it is 16, at (12, 4).
  const int side = size.height() * 2 / 3;
  const QRect icon((size.width() - side) / 2, (size.height() - side) / 2, side, side);
  g.drawImage(icon, TIconSet::Render(QStringLiteral("video-television"), icon.size()));
  g.setPen(kVodFrameColour);
  // A one-pixel outline reaches one pixel beyond the given width and height, so 1 is taken off to
  // keep the right and bottom edges inside the picture.
  g.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return picture;
}

QImage TConfVodMgrForm::MakeThumbnail(const QImage& picture, const QSize& size) {
  QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
  thumbnail.fill(Qt::black);
  QPainter g(&thumbnail);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  // The proportions are kept and the rest stays black: a 640 by 480 picture in 120 by 68 becomes
  // about 90.7 wide and 68 high, with about 14.7 of black on either side.
  const QRectF fitted = TQuarvGpfn::CenterFitRect(QRectF(picture.rect()), QRectF(thumbnail.rect()));
  g.drawImage(fitted, picture);
  // Drawn after the picture, which would otherwise cover the frame.
  g.setPen(kVodFrameColour);
  g.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return thumbnail;
}

// Rebuilds every icon from the current conference's list. The selected ids are collected before
// clear, which deletes the items, and are matched against the new rows, so a selection survives
// unless its VOD is gone. Without a current conference the list stays empty.
void TConfVodMgrForm::RefreshVods() {
  // Drawn once per rebuild and shared by the rows that have no snapshot yet.
  const QImage fallback = DefaultPicture(true);
  QSet<QString> selected;
  for (QListWidgetItem* item : lvVods->selectedItems()) selected << item->data(kVodIdRole).toString();
  lvVods->clear();
  if (m_currentConf != nullptr) {
    const TVodList& list = m_currentConf->VodList();
    for (int i = 0; i < list.GetCount(); ++i) {
      const TVod& vod = *list.GetItem(i);
      // Names and addresses come from others: items show plain text.
      auto* item = new QListWidgetItem(VodCaption(vod), lvVods);
      item->setData(kVodIdRole, vod.VodID);
      const QImage picture = m_bigPictures.value(vod.VodID, fallback);
      item->setIcon(QIcon(QPixmap::fromImage(picture)));
      // The tool tip is markup, unlike the item's text, so the name and address are escaped before
      // they go in. The pre style keeps the line break between them.
      item->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>")
                           .arg((vod.VodName + QLatin1Char('\n') + vod.VodURL).toHtmlEscaped()));
      item->setSelected(selected.contains(vod.VodID));
    }
  }
  UpdateActions();
}

void TConfVodMgrForm::ShowConf(TConf* conf) {
  if (m_confs.IndexOf(conf) < 0) {
    m_confs.Add(conf);
    lbConfs->RefreshRows();
  }
  // There is at least one conference by now, so item 0 exists. The view goes to the first in the
  // list, which need not be the one passed in.
  TConf* first = m_confs.GetItem(0);
  lbConfs->SelectObject(first);
  SetCurrentConf(first);
}

void TConfVodMgrForm::SetCurrentConf(TConf* conf) {
  // The old selection is dropped while m_currentConf still matches the rows on show, because the
  // change signal runs UpdateActions, which looks the ids up there. For the same conference the
  // selection is kept and RefreshVods restores it.
  if (conf != m_currentConf) lvVods->clearSelection();
  m_currentConf = conf;
  RefreshVods();
}

// Gives the VODs in row order, which acVodDeleteExecute depends on. An id that is no longer in the
// conference's list is passed over, so the result can be shorter than the selection. The pointers
// belong to that list and should not be kept.
QList<TVod*> TConfVodMgrForm::SelectedVods() const {
  QList<TVod*> vods;
  if (m_currentConf == nullptr) return vods;
  for (int row = 0; row < lvVods->count(); ++row) {
    QListWidgetItem* item = lvVods->item(row);
    if (!item->isSelected()) continue;
    if (TVod* vod = m_currentConf->VodList().FindByVodID(item->data(kVodIdRole).toString())) vods << vod;
  }
  return vods;
}

void TConfVodMgrForm::UpdateActions() {
  const QList<TVod*> selected = SelectedVods();
  const TUser* me = WindowCtx().Me();
  bool mine = false;
  // One VOD of my own in the selection is enough to enable Delete; the owner of each one is
  // checked again when deleting.
  for (const TVod* vod : selected) mine = mine || (me != nullptr && vod->UserID == me->GetUserID());
  acVodPlay->setEnabled(!selected.isEmpty());
  acVodDelete->setEnabled(mine);
  acSelectAll->setEnabled(lvVods->count() > 0);
}

// ---- actions ----

void TConfVodMgrForm::acVodPlayExecute() {
  for (const TVod* vod : SelectedVods()) {
    // The address is the server's: only a web address goes to the browser.
    const QString scheme = QUrl(vod->VodURL).scheme().toLower();
    // Both tests must pass. An ftp address fails the second one and is reported in a message, and
    // the loop then goes on with the next selected VOD.
    if (TPalvoFormfn::IsOpenableWebAddress(vod->VodURL) &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
      TQuarvWinfn::OpenUrl(vod->VodURL);
    } else {
      SkinObject().ShowInfo(this, WideFormat(ResCannotPlayVodFmt.Text(), vod->VodURL));
    }
  }
}

void TConfVodMgrForm::acVodDeleteExecute() {
  const TUser* me = WindowCtx().Me();
  if (m_currentConf == nullptr || me == nullptr) return;
  const QList<TVod*> selected = SelectedVods();
  // From the last selected to the first; another member's VOD stops it.
  for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
    // With my VOD, another member's and my VOD selected in that order, the last is requested for
    // deletion, the middle one ends the loop and the first stays.
    if ((*it)->UserID != me->GetUserID()) break;
    WindowCtx().CmdSenders().Record().DeleteVod(m_currentConf->ConfID, (*it)->VodID);
  }
}

void TConfVodMgrForm::acSelectAllExecute() {
  lvVods->selectAll();
  // Enter and Delete are handled only while the VOD list has focus, so after Ctrl+A in the
  // conference list they act on the new selection.
  lvVods->setFocus();
}

bool TConfVodMgrForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvVods && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // This path does not go through the QAction, so it has to check the enabled state itself.
      // The key is swallowed even when the action is disabled.
      if (acVodPlay->isEnabled()) acVodPlayExecute();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      if (acVodDelete->isEnabled()) acVodDeleteExecute();
      return true;
    }
  }
  if (watched == lvVods && event->type() == QEvent::ContextMenu) {
    // The menu shows these same actions, so their states are refreshed before it opens.
    UpdateActions();
    const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
    // An installed RunPopupMenu takes over from exec, which lets a test record the menu instead of
    // waiting for it to close.
    if (const auto& run = GuiServices().RunPopupMenu) {
      run(ppVodList, global);
    } else {
      ppVodList->exec(global);
    }
    return true;
  }
  // The filter sees a key press before the list does, so the selection is read on release, once it
  // has moved. Comparing with m_currentConf avoids a rebuild for keys that change nothing.
  if (watched == lbConfs && event->type() == QEvent::KeyRelease) {
    if (TConf* conf = lbConfs->GetSelectedConf(); conf != nullptr && conf != m_currentConf)
      SetCurrentConf(conf);
  }
  return TBaseForm::eventFilter(watched, event);
}

void TConfVodMgrForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  // Set after the base class so that this choice wins: closing destroys the form, and the next
  // ShowForm makes a new one and asks for the lists again.
  action = caFree;
}

// ---- events ----

void TConfVodMgrForm::OnVodListReport(TRecordVodListReportMsg& msg) {
  TConf* conf = WindowCtx().AllConfs().FindConf(msg.ConfID);
  if (conf == nullptr) return;
  // The report is parsed into a separate list first, so one that cannot be read leaves the
  // conference's VODs as they were.
  TFadexVodList payload;
  try {
    payload.LoadFromXmlBuffer(msg.GetData(), msg.GetDataSize());
  } catch (const std::exception&) {
    return;
  }
  TVodList& vods = conf->VodList();
  // The report replaces the whole list, so TVod pointers taken from it earlier must not be used
  // after this.
  vods.Clear();
  for (int i = 0; i < payload.GetCount(); ++i) {
    auto vod = std::make_unique<TVod>();
    vod->AssignFromFadexVod(*static_cast<const TFadexVod*>(payload.GetItem(i)));
    vods.Add(std::move(vod));
  }
  // A conference without VODs is not added on the left. If the one on show has just become empty,
  // its icons are cleared.
  if (vods.GetCount() > 0) {
    ShowConf(conf);
  } else if (conf == m_currentConf) {
    RefreshVods();
  }
}

void TConfVodMgrForm::OnVodAdded(TRecordVodAddedMsg& msg) {
  TConf* conf = WindowCtx().AllConfs().FindConf(msg.GroupID);
  if (conf == nullptr) return;
  TFadexVod payload;
  try {
    payload.LoadFromXmlText(msg.VodXml);
  } catch (const std::exception&) {
    return;
  }
  // Everything else finds a VOD by its id, so one without an id is dropped.
  if (payload.id.isEmpty()) return;
  // A VOD reported twice is neither stored again nor asked for a new snapshot, though its
  // conference is still passed to ShowConf. The VOD is stored before the request because
  // OnSnapshotReport ignores ids it cannot find.
  if (conf->VodList().FindByVodID(payload.id) == nullptr) {
    auto vod = std::make_unique<TVod>();
    vod->AssignFromFadexVod(payload);
    conf->VodList().Add(std::move(vod));
    WindowCtx().CmdSenders().Record().GetVodSnapshot(conf->ConfID, payload.id, payload.snapshoturl);
  }
  ShowConf(conf);
}

void TConfVodMgrForm::OnVodDeleted(TRecordVodDeletedMsg& msg) {
  TConf* conf = WindowCtx().AllConfs().FindConf(msg.GroupID);
  if (conf == nullptr) return;
  const int index = conf->VodList().IndexOfVodID(msg.VodID);
  // An unknown id, such as a deletion reported twice, changes nothing. The conference keeps its
  // row on the left even when its last VOD goes.
  if (index < 0) return;
  conf->VodList().Delete(index);
  if (conf == m_currentConf) RefreshVods();
}

void TConfVodMgrForm::OnSnapshotReport(TRecordVodSnapshotReportMsg& msg) {
  // The conference is found through the VOD's id, and only among those listed on the left.
  TConf* conf = m_confs.FindByVodID(msg.VodID);
  if (conf == nullptr || conf->VodList().FindByVodID(msg.VodID) == nullptr) return;
  const std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(msg.FileName);
  // A file that cannot be loaded or has no area is ignored, so the VOD keeps the picture it had.
  if (graphic == nullptr || graphic->Width() <= 0 || graphic->Height() <= 0) return;
  m_bigPictures.insert(msg.VodID, MakeThumbnail(graphic->Image(), kBigPicture));
  m_smallPictures.insert(msg.VodID, MakeThumbnail(graphic->Image(), kSmallPicture));
  if (conf == m_currentConf) RefreshVods();
}

void TConfVodMgrForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Captions contain the recorders' names, so a change other than one to my own permissions just
  // rebuilds the icons.
  if (me == nullptr || msg.UserID != me->GetUserID() || !msg.InfoTypes.Contains(ubiPermission)) {
    RefreshVods();
    return;
  }
  TFormOpeners* openers = InstalledFormOpeners();
  // Conference permission is checked before VOD permission, and the first one missing ends the
  // loop. With both missing, only the conference text is shown and the form closes once.
  for (const auto& [allowed, text] :
       {std::pair{me->PermissionInfo().CanConf, ImStr().CanConfDisabledByAdmin},
        std::pair{me->PermissionInfo().CanVod, ImStr().CanVodDisabledByAdmin}}) {
    if (allowed) continue;
    // The message is optional: without an opener for it the form still closes.
    if (openers != nullptr && openers->ShowSimpleText) openers->ShowSimpleText(text);
    app.SendOwnerComponentDestroying(this);
    close();
    // The form frees itself on closing, so nothing here may touch it after close.
    return;
  }
}

// A form made this way sends no EnumVods requests; only ShowForm does that.
QUARV_REGISTER_FORM_CLASS(TConfVodMgrForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TConfVodMgrForm>(owner); });

}  // namespace quarv
