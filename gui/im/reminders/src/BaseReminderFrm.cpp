#include "quarv/BaseReminderFrm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

namespace {

// The corner notices on a stack, oldest first.
std::vector<QPointer<TBaseReminderForm>>& StackedReminders() {
  static std::vector<QPointer<TBaseReminderForm>> stacked;
  return stacked;
}

QScreen* ReminderScreen(const QWidget* form) {
  return form->screen() != nullptr ? form->screen() : QGuiApplication::primaryScreen();
}

}  // namespace

TBaseReminderForm::TBaseReminderForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BaseReminderForm"));
  SetBorderStyle(bsToolWindow);
  // Never takes the focus: not on show, not on a click.
  SetExtraWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowIcon(QApplication::windowIcon());
  m_activeAtCreation = QApplication::activeWindow();

  m_closeTimer = new TGuiTimer(this);
  m_closeTimer->SetInterval(kAutoCloseMs);
  connect(m_closeTimer, &TGuiTimer::Timeout, this, &TBaseReminderForm::CloseTick);
  MsgMonitor().AddListener(this, &TBaseReminderForm::OnServerDisconnected);
}

TBaseReminderForm::~TBaseReminderForm() {
  MsgMonitor().RemoveListener(this);
  LeaveStack();
}

bool TBaseReminderForm::AutoCloseRunning() const { return m_closeTimer->IsActive(); }

QPoint TBaseReminderForm::CornerPosition(const QRect& available, const QSize& size) {
  return {available.x() + available.width() - size.width() - kRightMargin,
          available.y() + available.height() - size.height()};
}

std::vector<QPoint> TBaseReminderForm::StackPositions(const QRect& available,
                                                      const std::vector<QSize>& sizes) {
  std::vector<QPoint> places;
  places.reserve(sizes.size());
  int bottom = available.y() + available.height();
  for (const QSize& size : sizes) {
    if (bottom - size.height() < available.y()) bottom = available.y() + available.height();
    QPoint place = CornerPosition(available, size);
    place.setY(bottom - size.height());
    places.push_back(place);
    bottom = place.y();
  }
  return places;
}

void TBaseReminderForm::PlaceAtCorner() {
  auto& stacked = StackedReminders();
  if (std::find(stacked.begin(), stacked.end(), this) == stacked.end()) stacked.emplace_back(this);
  Restack();
}

void TBaseReminderForm::LeaveStack() {
  auto& stacked = StackedReminders();
  const auto it = std::find(stacked.begin(), stacked.end(), this);
  if (it == stacked.end()) return;
  stacked.erase(it);
  Restack();
}

void TBaseReminderForm::Restack() {
  auto& stacked = StackedReminders();
  std::erase_if(stacked, [](const QPointer<TBaseReminderForm>& form) { return form.isNull(); });
  std::vector<QScreen*> monitors;
  for (const auto& form : stacked) {
    QScreen* monitor = ReminderScreen(form);
    if (monitor != nullptr && std::find(monitors.begin(), monitors.end(), monitor) == monitors.end()) {
      monitors.push_back(monitor);
    }
  }
  for (QScreen* monitor : monitors) {
    std::vector<TBaseReminderForm*> forms;
    std::vector<QSize> sizes;
    for (const auto& form : stacked) {
      if (ReminderScreen(form) != monitor) continue;
      forms.push_back(form);
      sizes.push_back(form->frameGeometry().size());
    }
    const std::vector<QPoint> places = StackPositions(monitor->availableGeometry(), sizes);
    for (std::size_t i = 0; i < forms.size(); ++i) {
      forms[i]->m_stackedFrame = sizes[i];
      forms[i]->move(places[i]);
    }
  }
}

void TBaseReminderForm::RestackIfFrameChanged() {
  const auto& stacked = StackedReminders();
  if (frameGeometry().size() == m_stackedFrame ||
      std::find(stacked.begin(), stacked.end(), this) == stacked.end()) {
    return;
  }
  // Once for all the changes of one pass of the event loop.
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, qApp, [] {
    pending = false;
    Restack();
  });
}

void TBaseReminderForm::moveEvent(QMoveEvent* event) {
  TBaseForm::moveEvent(event);
  RestackIfFrameChanged();
}

void TBaseReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  RestackIfFrameChanged();
}

void TBaseReminderForm::DoShow() {
  TBaseForm::DoShow();
  TQuarvWinfn::HideTaskbarButton(this);
  // Shown, the window has its frame: the stack takes its whole size.
  const auto& stacked = StackedReminders();
  if (std::find(stacked.begin(), stacked.end(), this) != stacked.end()) Restack();
  if (m_firstShowDone) return;
  m_firstShowDone = true;
  PostWindowMessage(this, kWmRestoreActive);
  if (AutoClose()) m_closeTimer->Start();
}

void TBaseReminderForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  action = caFree;
  // The ones above it close the gap at once, not when it is freed.
  LeaveStack();
}

void TBaseReminderForm::WndMessage(TWindowMessageEvent& message) {
  if (message.Message() == kWmRestoreActive) {
    // Only when the notice somehow got the activation: a window the user
    // chose since then keeps it.
    if (QApplication::activeWindow() == this && m_activeAtCreation != nullptr &&
        m_activeAtCreation->isVisible()) {
      m_activeAtCreation->activateWindow();
    }
    return;
  }
  TBaseForm::WndMessage(message);
}

void TBaseReminderForm::CloseTick() {
  // A notice under the pointer or busy in its skin waits for the next tick.
  if (SkinBusy() || underMouse()) return;
  m_closeTimer->Stop();
  PostWindowMessage(this, kWmClose);
}

void TBaseReminderForm::OnServerDisconnected(TImServerDisconnectedMsg&) { close(); }

void TBaseReminderForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A notice the user takes away stays where it is put; the stack leaves
    // it out from now on.
    {
      auto& stacked = StackedReminders();
      std::erase(stacked, QPointer<TBaseReminderForm>(this));
    }
    DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  TBaseForm::mousePressEvent(event);
}

}  // namespace quarv
