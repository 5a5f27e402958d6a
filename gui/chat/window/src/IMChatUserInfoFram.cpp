/*
 * Shows the two people of a private chat, the peer's avatar at the top and my own at the bottom,
 * each as a button centred in a panel of fixed height. Pictures are not kept here: the buttons
 * call back into the frame on every paint, and the frame reads the current picture from the user
 * object. A change message therefore only has to schedule a repaint. A click asks the form openers
 * to show that person's details. The bus listener added in the constructor is removed in the
 * destructor.
 */
#include "quarv/IMChatUserInfoFram.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "quarv/DockLayout.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TChatAvatarButton::TChatAvatarButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
}

void TChatAvatarButton::paintEvent(QPaintEvent*) {
  // The picture is the whole face: no raised frame under the pointer.
  QPainter g(this);
  if (OnPaint) OnPaint(g, rect());
  // The base class's painting is not called, so the focus frame has to be drawn here; without it a
  // keyboard user could not see which avatar is focused.
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &g, this);
  }
}

TIMChatUserInfoFrame::TIMChatUserInfoFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseIMChatFrame(owner, chatObject) {
  auto* layout = new TDockLayout(pnlFrameClient);
  auto makePanel = [this, layout](const QString& name, TControlAlign align) {
    auto* panel = new TMvsPanel(pnlFrameClient);
    panel->setObjectName(name);
    panel->setFixedHeight(kAvatarPanelHeight);
    panel->setContentsMargins(kAvatarPanelBorder, kAvatarPanelBorder, kAvatarPanelBorder, kAvatarPanelBorder);
    // The frame watches its panels for resizing, which is what makes eventFilter recentre the
    // buttons.
    panel->installEventFilter(this);
    layout->Dock(panel, align);
    return panel;
  };
  pnlRemoteAvatar = makePanel(QStringLiteral("pnlRemoteAvatar"), TControlAlign::alTop);
  pnlLocalAvatar = makePanel(QStringLiteral("pnlLocalAvatar"), TControlAlign::alBottom);

  auto makeButton = [](TMvsPanel* panel, const QString& name) {
    auto* button = new TChatAvatarButton(panel);
    button->setObjectName(name);
    button->resize(kAvatarButtonSize, kAvatarButtonSize);
    return button;
  };
  btnRemoteAvatar = makeButton(pnlRemoteAvatar, QStringLiteral("btnRemoteAvatar"));
  btnLocalAvatar = makeButton(pnlLocalAvatar, QStringLiteral("btnLocalAvatar"));
  btnRemoteAvatar->OnPaint = [this](QPainter& g, const QRect& rect) { PaintRemoteAvatar(g, rect); };
  btnLocalAvatar->OnPaint = [this](QPainter& g, const QRect& rect) { PaintLocalAvatar(g, rect); };
  connect(btnRemoteAvatar, &QToolButton::clicked, this, &TIMChatUserInfoFrame::btnRemoteAvatarClick);
  connect(btnLocalAvatar, &QToolButton::clicked, this, &TIMChatUserInfoFrame::btnLocalAvatarClick);

  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(this,
                                                             &TIMChatUserInfoFrame::OnUserBaseInfoChanged);
  SetSkinned(true);
  TQuarvVclfn::SetDoubleBuffered(this);
  update();
}

// Without this the bus would still hold a listener on a destroyed frame.
TIMChatUserInfoFrame::~TIMChatUserInfoFrame() { WindowCtx().Bus().RemoveListener(this); }

// Null when the chat object is missing or is not a user, so callers must test the result.
TUser* TIMChatUserInfoFrame::Peer() const { return dynamic_cast<TUser*>(ChatObject()); }

bool TIMChatUserInfoFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == pnlRemoteAvatar) CentreButton(pnlRemoteAvatar, btnRemoteAvatar);
    if (watched == pnlLocalAvatar) CentreButton(pnlLocalAvatar, btnLocalAvatar);
  }
  return TBaseIMChatFrame::eventFilter(watched, event);
}

// Works inside the panel's contents margins. With a room 100 wide starting at 0 and a button 80
// wide, the centre is 49 and the button's left edge lands at 10, leaving 10 on both sides.
void TIMChatUserInfoFrame::CentreButton(QWidget* panel, QWidget* button) {
  const QRect room = panel->contentsRect();
  QRect place(QPoint(), button->size());
  place.moveCenter(room.center());
  button->move(place.topLeft());
}

void TIMChatUserInfoFrame::btnLocalAvatarClick() {
  TUser* me = WindowCtx().Me();
  // The opener is a replaceable function that may be unset, so it is tested before the call, and a
  // click then does nothing.
  const auto& show = FormOpenersIn(GuiServices()).ShowUserInfo;
  if (me != nullptr && show) show(me);
}

void TIMChatUserInfoFrame::btnRemoteAvatarClick() {
  TUser* peer = Peer();
  const auto& show = FormOpenersIn(GuiServices()).ShowUserInfo;
  if (peer != nullptr && show) show(peer);
}

void TIMChatUserInfoFrame::PaintRemoteAvatar(QPainter& g, const QRect& rect) {
  TUser* peer = Peer();
  if (peer == nullptr) return;
  const TUserStatusEnum status = peer->IMUserInfo().GetStatus();
  // A hidden peer is drawn grey exactly like an offline one, so the picture does not give the
  // hidden state away.
  const bool grey = status == usOffline || status == usHidden;
  const QImage& picture = grey ? peer->GetBigGrayAvatar().GetGPImage() : peer->GetBigAvatar().GetGPImage();
  TPalvofn::DrawAvatarOnCanvas(picture, QImage(), false, 0, rect, g);
}

void TIMChatUserInfoFrame::PaintLocalAvatar(QPainter& g, const QRect& rect) {
  TUser* me = WindowCtx().Me();
  // My own avatar also stays blank while there is no peer, so the two pictures appear together.
  if (Peer() == nullptr || me == nullptr) return;
  TPalvofn::DrawAvatarOnCanvas(me->GetBigAvatar().GetGPImage(), QImage(), false, 0, rect, g);
}

void TIMChatUserInfoFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  // Status counts as well as the avatar because it decides between the grey and the coloured
  // picture of the peer. Other changes, such as a nickname, cause no repaint.
  if (!msg.InfoTypes.Contains(ubiAvatar) && !msg.InfoTypes.Contains(ubiStatus)) return;
  if (msg.UserID == WindowCtx().MyUserID()) btnLocalAvatar->update();
  if (const TUser* peer = Peer(); peer != nullptr && msg.UserID == peer->UserID()) btnRemoteAvatar->update();
}

}  // namespace quarv
