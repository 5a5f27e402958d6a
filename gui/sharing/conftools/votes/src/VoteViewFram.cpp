/*
 * Lays out a frame with a fixed-height tool bar above a scroll area that holds one content panel,
 * and offers the helpers that fill, empty and scroll that panel. The panel sits inside a side
 * widget whose margins leave kBorder free left and right. Wheel events and mouse presses come
 * through one event filter, which sets the scroll step and moves the focus to the scroll area.
 */
#include "quarv/VoteViewFram.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "quarv/ConfObject.h"
#include "quarv/SkinHooks.h"
#include "quarv/Vote.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// One wheel notch in eighths of a degree.
constexpr int kWheelNotch = 120;
constexpr int kToolBarHeight = 30;

}  // namespace

TVoteViewFrame::TVoteViewFrame(QWidget* owner) : TBaseFrame(owner) {
  pnlToolBar = new QWidget(pnlFrameClient);
  pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
  pnlToolBar->setFixedHeight(kToolBarHeight);
  pnlToolBar->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlToolBar, QStringLiteral("CONFVOTETOOLBAR"));
  btnClose = new QPushButton(pnlToolBar);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* bar = new QHBoxLayout(pnlToolBar);
  bar->setContentsMargins(4, 2, 4, 2);
  bar->addStretch(1);
  bar->addWidget(btnClose);

  m_scrollBox = new QScrollArea(pnlFrameClient);
  m_scrollBox->setWidgetResizable(true);
  m_scrollBox->setFrameShape(QFrame::NoFrame);
  m_scrollBox->setFocusPolicy(Qt::StrongFocus);
  m_scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent: setWidget below hands its ownership to the scroll area.
  auto* sides = new QWidget;
  sides->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(sides, QStringLiteral("CONFVOTESPACER"));
  auto* sidesLayout = new QHBoxLayout(sides);
  sidesLayout->setContentsMargins(kBorder, 0, kBorder, 0);
  m_panel = new QWidget(sides);
  m_panelLayout = new QVBoxLayout(m_panel);
  m_panelLayout->setContentsMargins(0, 0, 0, 0);
  m_panelLayout->setSpacing(0);
  sidesLayout->addWidget(m_panel);
  m_scrollBox->setWidget(sides);
  m_scrollBox->viewport()->installEventFilter(this);
  FocusBoxOnClick(sides);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlToolBar);
  layout->addWidget(m_scrollBox, 1);
}

TVoteViewFrame::~TVoteViewFrame() { WindowCtx().Bus().RemoveListener(this); }

void TVoteViewFrame::SetNames(const QString& scrollBox, const QString& panel) {
  m_scrollBox->setObjectName(scrollBox);
  m_panel->setObjectName(panel);
}

// Looks the vote up by its id on every call, so the frame keeps no pointer to a vote that may be
// removed in between.
TVote* TVoteViewFrame::Vote() const {
  return m_voteId.isEmpty() ? nullptr : WindowCtx().Conf().Votes().FindByVoteID(m_voteId);
}

// Deleting a layout item leaves its widget alive, so both are deleted; for the stretch of
// AddSpacer widget() is null and only the item goes.
void TVoteViewFrame::ClearPanel() {
  while (QLayoutItem* item = m_panelLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

void TVoteViewFrame::AddSpacer() {
  m_panelLayout->addStretch(1);
  auto* spacer = new QWidget(m_panel);
  spacer->setFixedHeight(kBorder);
  spacer->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(spacer, QStringLiteral("CONFVOTESPACER"));
  m_panelLayout->addWidget(spacer);
}

void TVoteViewFrame::FocusBoxOnClick(QWidget* widget) { widget->installEventFilter(this); }

void TVoteViewFrame::ScrollToTop() { m_scrollBox->verticalScrollBar()->setValue(0); }

bool TVoteViewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_scrollBox->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = m_scrollBox->verticalScrollBar();
    // Multiplying first keeps partial notches: a delta of 60 moves half of kWheelStep, where 60 /
    // 120 alone would be 0. Turning the wheel away from the user gives a positive delta and
    // scrolls up.
    bar->setValue(bar->value() - wheel->angleDelta().y() * kWheelStep / kWheelNotch);
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress && watched != m_scrollBox->viewport())
    m_scrollBox->setFocus(Qt::MouseFocusReason);
  // A press is not consumed, so the clicked widget still gets it after the focus has moved.
  return TBaseFrame::eventFilter(watched, event);
}

}  // namespace quarv
