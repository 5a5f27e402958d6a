#pragma once

// The message manager: a top-level window to browse the stored chat history
// of any contact, public group, crowd or discussion (the chat history page)
// and the stored system messages (the system message page). Four tab
// buttons switch between contacts, organisation, crowds and discussions
// (three trees of the one chat history page) and system messages. Each page
// is made on first use and keeps its state while the tabs switch. One
// window at a time; closing frees it with its pages.
//
// Keyboard: the tab buttons take the focus (Tab), Space presses one, the
// arrow keys move along them and choose; Ctrl+Tab and Ctrl+Shift+Tab choose
// the next and the previous tab from anywhere in the window.
//
// GUI thread only.

#include <QAction>

#include "quarv/BaseFrm.h"

class QScreen;
class QToolButton;

namespace quarv {

class TAllSysMsgMgrFrame;
class TChatMsgMgrFrame;

class TMsgMgrMainForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 784;
  static constexpr int kHeight = 561;
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 480;
  static constexpr int kTabBarHeight = 32;
  static constexpr int kTabButtonWidth = 110;
  static constexpr int kTabPictureSize = 23;
  // The tabs.
  static constexpr int kContactsTab = 0;
  static constexpr int kPubGroupTab = 1;
  static constexpr int kCrowdDiscussionTab = 2;
  static constexpr int kSysMsgTab = 3;
  static constexpr int kTabCount = 4;

  explicit TMsgMgrMainForm(QWidget* owner = nullptr);
  ~TMsgMgrMainForm() override;

  // The open message manager brought forward, else a new one centred on
  // the monitor; shown and activated.
  static TMsgMgrMainForm* Execute(QScreen* monitor);

  void Translate() override;

  int CurrentTab() const { return m_currentTab; }
  // Chooses the tab (0..3; others are ignored), as its action does.
  void SelectTab(int tab);
  TChatMsgMgrFrame* ChatFrame() const { return m_chatFrame; }
  TAllSysMsgMgrFrame* SysMsgFrame() const { return m_sysMsgFrame; }

  QWidget* pnlTop;
  QToolButton* btnMyContacts;
  QToolButton* btnPubGroup;
  QToolButton* btnCrowdDisscussion;
  QToolButton* btnAllSysMsgMgr;
  QAction* acMyContacts;
  QAction* acMyPubGroups;
  QAction* acMyCrowdDiscussions;
  QAction* acSystemMsgs;
  QWidget* pnlFrames;

 protected:
  void DoClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* TabButton(int tab) const;
  QAction* TabAction(int tab) const;
  void UpdateTabStates();

  int m_currentTab = -1;
  TChatMsgMgrFrame* m_chatFrame = nullptr;
  TAllSysMsgMgrFrame* m_sysMsgFrame = nullptr;
};

}  // namespace quarv
