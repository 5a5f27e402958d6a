#pragma once

// What the phone's tests share beyond the services fixture: two friend
// groups, Bob (a registered friend with both numbers) and Pat (a phone
// contact), a stand-in for the main window's contact tree whose selection
// the test sets, and the phone requests an action made.
//
// GUI thread only.

#include <QFileInfo>
#include <QVBoxLayout>

#include "../../tests/ServicesTest.h"
#include "QtTestLoop.h"
#include "quarv/FriendGroup.h"
#include "quarv/SelUsersTree.h"

namespace quarv::servicestest {

inline constexpr int64_t kBobId = 9102;
inline constexpr int64_t kPatId = 9201;
inline constexpr int64_t kFriendsGroupId = 301;
inline constexpr int64_t kWorkGroupId = 302;
inline const QString kBobMobile = QStringLiteral("13800000002");
inline const QString kBobTelephone = QStringLiteral("010-62000002");
inline const QString kPatMobile = QStringLiteral("15900000009");

// The contact tree: an empty widget whose selection the test sets.
class TChosenUsersTree : public TSelUsersTree {
 public:
  explicit TChosenUsersTree(QWidget* parent) : TSelUsersTree(parent), m_widget(new QWidget(parent)) {
    m_widget->setObjectName(QStringLiteral("tvContacts"));
    m_widget->setFocusPolicy(Qt::StrongFocus);
  }
  ~TChosenUsersTree() override { delete m_widget.data(); }
  QWidget* Widget() override { return m_widget; }
  QList<TDrawObject*> SelectedObjects() const override { return selected; }
  bool HasChildren(const TDrawObject*) const override { return false; }
  void SetFilterText(const QString&) override {}
  void ExpandAll() override {}
  void RemoveUserNode(int64_t, int64_t) override {}
  void RemoveGroupNode(TSelGroup::TKind, int64_t) override {}
  void Repaint() override {}

  QList<TDrawObject*> selected;

 private:
  QPointer<QWidget> m_widget;
};

class PhoneTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The phone's pictures beside the SMS window's, in a folder of their own.
    const QByteArray shots = qgetenv("PALVO_SCREENSHOT_DIR");
    if (!shots.isEmpty() && !shots.endsWith("/phone"))
      qputenv("PALVO_SCREENSHOT_DIR",
              QFileInfo(QString::fromLocal8Bit(shots)).path().toLocal8Bit() + "/phone");
    m_services->CreateSelUsersTree = [this](QWidget* parent, const TSelUsersTreeOptions&) {
      tree = new TChosenUsersTree(parent);
      return tree;
    };
    friends = NewGroup(kFriendsGroupId, QStringLiteral("Friends"));
    work = NewGroup(kWorkGroupId, QStringLiteral("Work"));
    bob = NewMobileUser(kBobId, QStringLiteral("Bob"), kBobMobile);
    bob->BaseInfo().Telephone = kBobTelephone;
    friends->RefUserList().Add(bob);
    pat = NewMobileUser(kPatId, QStringLiteral("Pat"), kPatMobile);
    pat->BaseInfo().AccountType = 3;
    friends->RefUserList().Add(pat);
  }
  void TearDown() override {
    palvotest::SettlePosted();
    ServicesTest::TearDown();
  }

  TFriendGroup* NewGroup(int64_t id, const QString& name) {
    return appcoretest::NewFriendGroup(*m_app, id, name);
  }

  // The phone and group requests an action made: "<export>(<values>)".
  QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"ImUpdatePhoneFriend", "ImCreatePhoneFriend", "GroupMoveUserTo", "GroupCreate", "SipInviteChat",
         "SipAcceptChat", "SipCloseChat", "SipSecondDial", "SipMuteSpeaker", "SipMuteMic",
         "SipSetSpeakerMaxVolume", "SipSetMicMaxVolume"});
  }

  // Runs the step inside the modal loop that the action opens.
  static void InModalLoop(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

  TChosenUsersTree* tree = nullptr;
  TFriendGroup* friends = nullptr;
  TFriendGroup* work = nullptr;
  TUser* bob = nullptr;
  TUser* pat = nullptr;
};

}  // namespace quarv::servicestest
