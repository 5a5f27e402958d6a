#include "quarv/ChatingItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/User.h"

namespace quarv {

namespace {

const QColor kSelectedBack(141, 210, 235);
const QColor kHotBack(54, 175, 220);
const QColor kDotColor(255, 0, 0);
const QColor kClosePressed(165, 41, 20);
const QColor kCloseHot(211, 57, 31);
const QColor kCloseNormal(63, 94, 105);

QRect Inner(const QRect& row) {
  const int m = TChatingItem::kRowMargin;
  return row.adjusted(m, m, -m, -m);
}

}  // namespace

QString TChatingItem::Name() const {
  if (const auto* user = dynamic_cast<const TUser*>(m_partner)) return user->GetDisplayName();
  if (const auto* crowd = dynamic_cast<const TCrowd*>(m_partner)) return crowd->CrowdName;
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(m_partner))
    return discussion->GetDisplayName();
  if (const auto* group = dynamic_cast<const TPubGroup*>(m_partner)) return group->Name;
  return QString();
}

QRect TChatingItem::CloseButtonRect(const QRect& row) {
  const QRect inner = Inner(row);
  const int right = inner.left() + inner.width() - kCloseMargin;
  return QRect(right - kCloseSize, inner.top() + (inner.height() - kCloseSize) / 2, kCloseSize, kCloseSize);
}

QRect TChatingItem::NameRect(const QRect& row) {
  const QRect inner = Inner(row);
  const int side = inner.height() - 2 * kAvatarInset;
  const int left = inner.left() + kAvatarLeft + side + kNameGap;
  return QRect(left, inner.top(), inner.left() + inner.width() - left, inner.height());
}

void TChatingItem::Draw(QPainter& g, const QRect& row, const TChatingItemDrawState& state) const {
  const QRect inner = Inner(row);
  g.save();
  g.setRenderHint(QPainter::Antialiasing);

  if (state.Selected || state.Hot) {
    const QColor back = state.Selected ? kSelectedBack : kHotBack;
    g.setPen(QPen(back, 1));
    g.setBrush(back);
    g.drawRoundedRect(QRectF(inner), kSelectedRadius, kSelectedRadius);
  }

  // The avatar: a user's in colour unless offline or hidden, with the
  // status icon; a group's own; a department's the shared picture.
  const int side = inner.height() - 2 * kAvatarInset;
  const QRect avatar(inner.left() + kAvatarLeft, inner.top() + kAvatarInset, side, side);
  QImage picture;
  QImage status;
  if (auto* user = dynamic_cast<TUser*>(m_partner)) {
    picture = user->GetAvatarBitmap(true).GetGPImage();
    const TUserStatusEnum userStatus = user->IMStatus();
    if (userStatus != usOffline && userStatus != usHidden) {
      if (const TQuarvBitmap* icon = IconsForm().GetStatusIcon(user->UEType(), userStatus))
        status = icon->GetGPImage();
    }
  } else if (dynamic_cast<TPubGroup*>(m_partner) != nullptr) {
    picture = Pictures().PubGroup().DefAvatarBig().GetBitmap().GetGPImage();
  } else if (auto* group = dynamic_cast<TBaseAvatarObject*>(m_partner)) {
    picture = group->GetNormalAvatar().GetGPImage();
  }
  if (!picture.isNull()) TPalvofn::DrawAvatarEx(picture, status, true, 0, avatar, g);

  const QRect name = NameRect(row);
  if (name.width() > kMinNameWidth) {
    g.setFont(state.Font);
    g.setPen(state.Selected ? Qt::black : Qt::white);
    const QFontMetrics metrics(state.Font);
    g.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(Name(), Qt::ElideRight, name.width()));
  }

  if (NewMessage) {
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(kDotColor);
    g.drawEllipse(QRect(inner.left() + kDotOffset, inner.top() + kDotOffset, kDotSize, kDotSize));
  }

  if (state.Hot) {
    const QRect box = CloseButtonRect(row);
    const QColor color = state.CloseHot ? (state.MouseDown ? kClosePressed : kCloseHot) : kCloseNormal;
    g.setPen(QPen(color, 1));
    g.setBrush(color);
    g.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    g.setPen(QPen(Qt::white, 1.5));
    const QRectF cross = QRectF(box).adjusted(kCrossInset, kCrossInset, -kCrossInset, -kCrossInset);
    g.drawLine(cross.topLeft(), cross.bottomRight());
    g.drawLine(cross.topRight(), cross.bottomLeft());
  }
  g.restore();
}

}  // namespace quarv
