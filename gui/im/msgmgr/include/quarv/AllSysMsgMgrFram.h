#pragma once

// The message manager's system message page: three buttons on the left
// (crowd system messages, verification messages, pushed announcements), one
// down at a time, each showing its page on the right, made on first use.
// The verification messages show first. The arrow keys move along the
// buttons and choose.
//
// GUI thread only.

#include <QToolButton>

#include "quarv/BaseFram.h"

namespace quarv {

class TAddFriendMsgsFrame;
class TBorderPaintBox;
class TCrowdSysMsgsFrame;
class TSysNoticeMsgsFrame;

class TAllSysMsgMgrFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kLeftWidth = 220;
  static constexpr int kButtonHeight = 32;
  // The pages.
  static constexpr int kCrowdSysMsgsPage = 0;
  static constexpr int kAddFriendMsgsPage = 1;
  static constexpr int kSysNoticeMsgsPage = 2;

  explicit TAllSysMsgMgrFrame(QWidget* owner);
  ~TAllSysMsgMgrFrame() override;

  void Translate() override;

  // Shows the page (made when missing) and puts only its button down.
  void ShowPage(int page);
  int Page() const { return m_page; }

  TCrowdSysMsgsFrame* CrowdSysMsgsFrame() const { return m_crowdSysMsgs; }
  TAddFriendMsgsFrame* AddFriendMsgsFrame() const { return m_addFriendMsgs; }
  TSysNoticeMsgsFrame* SysNoticeMsgsFrame() const { return m_sysNoticeMsgs; }

  QWidget* pnlLeft;
  QToolButton* btnCrowdSysMsgs;
  QToolButton* btnAddFriendMsgs;
  QToolButton* btnSysNoticeMsgs;
  TBorderPaintBox* TLeftBorder;
  QWidget* pnlRight;

 private:
  QToolButton* Button(int page) const;
  QWidget* PageWidget(int page) const;

  int m_page = -1;
  TCrowdSysMsgsFrame* m_crowdSysMsgs = nullptr;
  TAddFriendMsgsFrame* m_addFriendMsgs = nullptr;
  TSysNoticeMsgsFrame* m_sysNoticeMsgs = nullptr;
};

}  // namespace quarv
