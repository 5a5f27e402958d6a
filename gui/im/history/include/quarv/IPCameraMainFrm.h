#pragma once

// The IP camera viewer: the cameras the server reports to me (users of the
// special group type gtOtherUsers whose account type is 7) with their video streams
// as a tree, kept current while the window is open: new devices appear, a
// device reported twice shows once, a camera going offline leaves the tree
// with its streams and comes back when it is online again. Playing a
// stream is not part of the window: pnlVideos, the area meant for the
// videos, stays empty.
//
// A stream node keeps the device's id and name, not the device object: the
// application replaces a user's device objects on each report, while the
// tree keeps showing devices that a later report leaves out.
//
// GUI thread only.

#include <QSplitter>
#include <QTreeWidget>
#include <cstdint>

#include "quarv/BaseFrm.h"

namespace quarv {

class TUser;

class TIPCameraMainForm : public TBaseForm {
  Q_OBJECT

 public:
  // The account type of a camera user (reported with gtOtherUsers).
  static constexpr int kCameraAccountType = 7;
  static constexpr int kWidth = 760;
  static constexpr int kHeight = 520;
  static constexpr int kTreeWidth = 220;
  // Item data of the tree: the user id of a camera node, the device id of a stream node.
  static constexpr int kUserIdRole = Qt::UserRole;
  static constexpr int kDeviceIdRole = Qt::UserRole + 1;

  explicit TIPCameraMainForm(QWidget* owner = nullptr);
  ~TIPCameraMainForm() override;

  void Translate() override;

  // The open viewer brought forward, else a new one owned by the control,
  // centred on its monitor; shown and activated.
  static TIPCameraMainForm* ShowViewer(QWidget* owner);

  // The camera node of a user, or null.
  QTreeWidgetItem* FindUserNode(int64_t userId) const;
  // Adds the camera with the streams not shown yet (a user of another kind is left out).
  void AddCameraUser(TUser* user);
  void RemoveCameraUser(int64_t userId);

  QTreeWidget* tvUsers;
  QSplitter* sSplitter1;
  QWidget* pnlVideos;

 protected:
  void DoClose(TCloseAction& action) override;

 private:
  static bool IsCameraUser(const TUser* user);
  void SubscribeBusMsgs();
};

}  // namespace quarv
