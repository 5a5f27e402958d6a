/*
 * Builds a bar of checkable buttons beside a stacked area and switches between three child frames.
 * Mouse clicks and arrow keys both end in ShowPage, which makes the wanted frame while its pointer
 * is still null, brings it to the front and sets the buttons to match. Page numbers run from 0 to
 * 2 and index the button tables here, so those tables have to keep the same order. The constructor
 * ends by clicking a button, so a page is in front once it returns.
 */
#include "quarv/AllSysMsgMgrFram.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "quarv/AddFriendMsgsFram.h"
#include "quarv/BorderPaintBox.h"
#include "quarv/CrowdSysMsgsFram.h"
#include "quarv/SkinHooks.h"
#include "quarv/SysNoticeMsgsFram.h"

namespace quarv {

namespace allsysmsgs {

constexpr int kPageCount = 3;
// The line at the left bar's right edge.
constexpr int kBorderWidth = 1;

// Moves along the page buttons with the arrow keys, choosing each one.
class TPageKeys : public QObject {
 public:
  explicit TPageKeys(TAllSysMsgMgrFrame* frame) : QObject(frame), m_frame(frame) {}

  // Returning true keeps the key from QToolButton, whose own arrow handling would move the focus
  // without choosing a page. Other keys return false and reach the button as usual, Space among
  // them.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Down || key == Qt::Key_Right) step = 1;
    if (key == Qt::Key_Up || key == Qt::Key_Left) step = -1;
    if (step == 0) return false;
    QToolButton* const buttons[kPageCount] = {m_frame->btnCrowdSysMsgs, m_frame->btnAddFriendMsgs,
                                              m_frame->btnSysNoticeMsgs};
    for (int page = 0; page < kPageCount; ++page) {
      if (watched != buttons[page]) continue;
      // Adding kPageCount keeps the left operand of % from going negative. Up from page 0 gives (0
      // - 1 + 3) % 3 = 2, and Down from page 2 gives (2 + 1 + 3) % 3 = 0.
      const int to = (page + step + kPageCount) % kPageCount;
      m_frame->ShowPage(to);
      // The focus has to follow the choice, because the next key press finds its starting page
      // from the button that received it.
      buttons[to]->setFocus(Qt::TabFocusReason);
      return true;
    }
    return false;
  }

 private:
  TAllSysMsgMgrFrame* m_frame;
};

}  // namespace allsysmsgs

TAllSysMsgMgrFrame::TAllSysMsgMgrFrame(QWidget* owner) : TBaseFrame(owner) {
  auto* layout = new QHBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlLeft = new QWidget(pnlFrameClient);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  pnlLeft->setFixedWidth(kLeftWidth);
  pnlLeft->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlLeft, QStringLiteral("BAR"));
  auto* left = new QHBoxLayout(pnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  auto* keys = new allsysmsgs::TPageKeys(this);
  const char* const names[allsysmsgs::kPageCount] = {"btnCrowdSysMsgs", "btnAddFriendMsgs",
                                                     "btnSysNoticeMsgs"};
  // Addresses of the public button fields, in page order, so that the loop can fill them. All
  // three must be set before ShowPage runs, as it goes through every button.
  QToolButton** made[allsysmsgs::kPageCount] = {&btnCrowdSysMsgs, &btnAddFriendMsgs, &btnSysNoticeMsgs};
  for (int page = 0; page < allsysmsgs::kPageCount; ++page) {
    auto* button = new QToolButton(pnlLeft);
    button->setObjectName(QLatin1String(names[page]));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedHeight(kButtonHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->installEventFilter(keys);
    skinseam::Attach(button, QStringLiteral("BUTTON"));
    // A click on a checkable button toggles it first, so clicking the one already down would leave
    // it up. ShowPage then sets it down again. setChecked does not emit clicked, so this cannot
    // recurse.
    connect(button, &QToolButton::clicked, this, [this, page] { ShowPage(page); });
    buttons->addWidget(button);
    *made[page] = button;
  }
  buttons->addStretch(1);
  left->addLayout(buttons, 1);
  TLeftBorder = new TBorderPaintBox(pnlLeft);
  TLeftBorder->setObjectName(QStringLiteral("TLeftBorder"));
  TLeftBorder->setFixedWidth(allsysmsgs::kBorderWidth);
  left->addWidget(TLeftBorder);
  layout->addWidget(pnlLeft);
  pnlRight = new QWidget(pnlFrameClient);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  auto* pages = new QStackedLayout(pnlRight);
  pages->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlRight, 1);

  // Comes last because ShowPage needs all the buttons and the stacked layout of pnlRight.
  btnAddFriendMsgs->click();
}

TAllSysMsgMgrFrame::~TAllSysMsgMgrFrame() = default;

void TAllSysMsgMgrFrame::Translate() {
  btnCrowdSysMsgs->setText(QStringLiteral("群系统消息"));
  btnAddFriendMsgs->setText(QStringLiteral("验证消息"));
  btnSysNoticeMsgs->setText(QStringLiteral("公告推送"));
  TBaseFrame::Translate();
  // Read after the base call, so the accessible names match the texts the buttons end up with.
  for (QToolButton* button : {btnCrowdSysMsgs, btnAddFriendMsgs, btnSysNoticeMsgs})
    button->setAccessibleName(button->text());
}

QToolButton* TAllSysMsgMgrFrame::Button(int page) const {
  QToolButton* const buttons[allsysmsgs::kPageCount] = {btnCrowdSysMsgs, btnAddFriendMsgs, btnSysNoticeMsgs};
  return page >= 0 && page < allsysmsgs::kPageCount ? buttons[page] : nullptr;
}

// Any number other than the first two falls to the notices page, so callers check the range
// beforehand, as ShowPage does through Button.
QWidget* TAllSysMsgMgrFrame::PageWidget(int page) const {
  switch (page) {
    case kCrowdSysMsgsPage:
      return m_crowdSysMsgs;
    case kAddFriendMsgsPage:
      return m_addFriendMsgs;
    default:
      return m_sysNoticeMsgs;
  }
}

void TAllSysMsgMgrFrame::ShowPage(int page) {
  if (Button(page) == nullptr) return;
  auto* pages = static_cast<QStackedLayout*>(pnlRight->layout());
  // The member pointer doubles as the "already made" mark. A later call finds it set and reuses
  // the frame with its state.
  if (PageWidget(page) == nullptr) {
    QWidget* made = nullptr;
    if (page == kCrowdSysMsgsPage) made = m_crowdSysMsgs = CreateFrame<TCrowdSysMsgsFrame>(pnlRight);
    if (page == kAddFriendMsgsPage) made = m_addFriendMsgs = CreateFrame<TAddFriendMsgsFrame>(pnlRight);
    if (page == kSysNoticeMsgsPage) made = m_sysNoticeMsgs = CreateFrame<TSysNoticeMsgsFrame>(pnlRight);
    pages->addWidget(made);
  }
  pages->setCurrentWidget(PageWidget(page));
  m_page = page;
  for (int i = 0; i < allsysmsgs::kPageCount; ++i) Button(i)->setChecked(i == page);
}

}  // namespace quarv
