/*
 * Shows a window with a tree of camera users and their video devices beside a panel for video. The
 * constructor fills the tree from the users already known and then listens on the message bus,
 * whose device reports and status changes end in AddCameraUser or RemoveCameraUser. User and
 * device ids are kept as item data, so the tree itself is the record of what is shown. The bus
 * holds lambdas with the form's pointer until the destructor removes them.
 */
#include "quarv/IPCameraMainFrm.h"

#include <QHBoxLayout>

#include "quarv/FadexDevice.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/UserList.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

QUARV_REGISTER_FORM_CLASS(TIPCameraMainForm,
                          [](QWidget* owner) { return CreateForm<TIPCameraMainForm>(owner); });

TIPCameraMainForm::TIPCameraMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("IPCameraMainForm"));
  SetBorderStyle(bsSizeable);
  tvUsers = new QTreeWidget;
  tvUsers->setObjectName(QStringLiteral("tvUsers"));
  tvUsers->setHeaderHidden(true);
  tvUsers->setColumnCount(1);
  tvUsers->setRootIsDecorated(true);
  skinseam::Attach(tvUsers, QStringLiteral("EDIT"));
  pnlVideos = new QWidget;
  pnlVideos->setObjectName(QStringLiteral("pnlVideos"));
  skinseam::Attach(pnlVideos, QStringLiteral("WHITEPANEL"));
  sSplitter1 = new QSplitter(Qt::Horizontal, this);
  sSplitter1->setObjectName(QStringLiteral("sSplitter1"));
  sSplitter1->addWidget(tvUsers);
  sSplitter1->addWidget(pnlVideos);
  sSplitter1->setStretchFactor(1, 1);
  sSplitter1->setSizes({kTreeWidth, kWidth - kTreeWidth});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sSplitter1);
  resize(kWidth, kHeight);

  TRefUserList& users = WindowCtx().OtherUsers();
  // The bus reports only later changes, so the users already present are read here; AddCameraUser
  // skips those who are not cameras.
  for (int i = 0; i < users.GetCount(); ++i) AddCameraUser(users.GetItem(i));
  SubscribeBusMsgs();
}

// The bus lambdas capture this form, so they must be gone before it is.
TIPCameraMainForm::~TIPCameraMainForm() { WindowCtx().Bus().RemoveListener(this); }

void TIPCameraMainForm::Translate() {
  setWindowTitle(QStringLiteral("视频监控"));
  tvUsers->setAccessibleName(QStringLiteral("摄像头"));
  tvUsers->setHeaderLabel(QStringLiteral("摄像头"));
  pnlVideos->setAccessibleName(QStringLiteral("视频"));
  TBaseForm::Translate();
}

// Keeps to one viewer: a later call finds the open form and brings it to the front, and the owner
// is then not used.
TIPCameraMainForm* TIPCameraMainForm::ShowViewer(QWidget* owner) {
  TIPCameraMainForm* form = TQuarvVclfn::FindForm<TIPCameraMainForm>();
  if (form == nullptr) {
    form = CreateForm<TIPCameraMainForm>(owner);
    formfn::CenterForm(form, owner != nullptr ? TQuarvVclfn::MonitorOf(owner->window()) : nullptr);
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TIPCameraMainForm::DoClose(TCloseAction& action) {
  // Closing frees the form instead of hiding it, so the next ShowViewer builds a new tree from the
  // current users.
  action = caFree;
  TBaseForm::DoClose(action);
}

bool TIPCameraMainForm::IsCameraUser(const TUser* user) {
  return user != nullptr && user->BaseInfo().AccountType == kCameraAccountType;
}

QTreeWidgetItem* TIPCameraMainForm::FindUserNode(int64_t userId) const {
  for (int i = 0; i < tvUsers->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = tvUsers->topLevelItem(i);
    if (node->data(0, kUserIdRole).toLongLong() == userId) return node;
  }
  return nullptr;
}

// Creates or updates the camera's node, so it can be called again for each report. Streams are
// only added: a device missing from a later list keeps its item until the whole node is removed.
void TIPCameraMainForm::AddCameraUser(TUser* user) {
  if (!IsCameraUser(user)) return;
  QTreeWidgetItem* node = FindUserNode(user->GetUserID());
  if (node == nullptr) {
    node = new QTreeWidgetItem(tvUsers);
    node->setData(0, kUserIdRole, QVariant::fromValue<qlonglong>(user->GetUserID()));
  }
  node->setText(0, user->GetDisplayName());
  // Device ids are a camera's own: two cameras may both have a device "0".
  const TFadexVideoDeviceList& devices = user->VideoDeviceIn().DeviceList();
  for (int i = 0; i < devices.GetCount(); ++i) {
    const TFadexVideoDevice* device = devices.GetItem(i);
    bool shown = false;
    for (int c = 0; c < node->childCount() && !shown; ++c)
      shown = node->child(c)->data(0, kDeviceIdRole).toString() == device->id;
    if (shown) continue;
    auto* stream = new QTreeWidgetItem(node);
    stream->setText(0, device->GetDisplayName());
    stream->setData(0, kDeviceIdRole, device->id);
  }
  node->setExpanded(true);
}

// Deleting a tree item also takes it and its streams out of the tree, so the search ends once no
// node has the id.
void TIPCameraMainForm::RemoveCameraUser(int64_t userId) {
  while (QTreeWidgetItem* node = FindUserNode(userId)) delete node;
}

void TIPCameraMainForm::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TVideoUserDevicesReportMsg>(this, [this](TVideoUserDevicesReportMsg& msg) {
    TUser* user = WindowCtx().OtherUsers().FindByID(msg.UserID);
    if (IsCameraUser(user)) AddCameraUser(user);
  });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [this](TUIIMUserBaseInfoChangedMsg& msg) {
    if (!msg.InfoTypes.Contains(ubiStatus)) return;
    TUser* user = WindowCtx().OtherUsers().FindByID(msg.UserID);
    if (!IsCameraUser(user)) return;
    // Any status but offline, away for example, keeps the camera. A camera that comes back gets a
    // fresh node at the end of the tree.
    if (user->IMUserInfo().GetStatus() != usOffline) {
      AddCameraUser(user);
    } else {
      RemoveCameraUser(user->GetUserID());
    }
  });
}

}  // namespace quarv
