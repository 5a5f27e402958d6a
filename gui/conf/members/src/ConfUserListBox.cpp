/*
 * Draws and operates the member list, where a row is one member with a line per camera. m_users
 * holds the filtered and sorted members; EnsureGeometry turns them into row tops that painting and
 * hit tests share. Changes only mark that geometry stale, and the next query computes it again.
 * Mouse and keyboard both store their target in m_mouseDownUser and m_mouseDownDevice, which must
 * be set before Click is emitted or a menu opens. Backgrounds, icons and fitted texts are cached
 * across paints.
 */
#include "quarv/ConfUserListBox.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoPictures.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The columns' gap from the line's right edge.
constexpr int kUserListRightGap = 4;
// The name's left inset.
constexpr int kUserListNameLeft = 2;
// The mixer positions' colour (0x00BBGGRR: red).
constexpr TColor kUserListMixerPositionColor = static_cast<TColor>(0x0000FF);

TFadexVideoDevice* UserDeviceOf(const TUser& user, int line) {
  const TFadexVideoDeviceList& devices = user.VideoDeviceIn().DeviceList();
  return line >= 0 && line < devices.GetCount() ? devices.GetItem(line) : nullptr;
}

int UserDeviceCount(const TUser& user) { return user.VideoDeviceIn().DeviceList().GetCount(); }

int UserDeviceIndexOf(const TUser& user, const TFadexVideoDevice* device) {
  return user.VideoDeviceIn().DeviceList().IndexOf(device);
}

bool IsMobileMember(const TUser& user) { return user.UEType() == 2 || user.UEType() == 3; }

}  // namespace

TConfUserListBox::TConfUserListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(new TConfUserDrawOptions(viewport())) {
  setObjectName(QStringLiteral("ConfUserListBox"));
  m_collator.setCaseSensitivity(Qt::CaseSensitive);
  const TQuarvBitmap& background = Pictures().Conf().ConfUserListBg().GetStateBitmap(0);
  // One height serves all lines, and rows are multiples of it. It is at least the background
  // picture's height, so the picture is not squeezed.
  m_lineHeight = std::max(kMinLineHeight, background.GetHeight());
  // Without tracking, Qt reports moves only while a button is held, and neither the hover line nor
  // the cursor would follow the mouse.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

TConfUserListBox::~TConfUserListBox() { delete m_drawOptions; }

// ---- the members ----

bool TConfUserListBox::HasEntered(const TUser* user) const { return WindowCtx().Conf().HasEntered(user); }

bool TConfUserListBox::IAmChair() const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

// Starts again from the conference's members. Without sort the rows keep the order of that list.
void TConfUserListBox::Rebuild(bool sort) {
  m_users.clear();
  const TRefUserList& members = WindowCtx().Conf().Members();
  m_users.reserve(members.GetCount());
  for (int i = 0; i < members.GetCount(); ++i) {
    TUser* user = members.GetItem(i);
    if (PassesFilter(user)) m_users.append(user);
  }
  if (sort) SortUsers();
  UpdateRowCount();
  Refresh();
}

// Until the list is loaded, arrivals are neither filtered nor sorted, which spares a sort per
// member during entry. Afterwards a member must pass the filter, and the list is sorted even if he
// was already in it, as his rank may have changed.
void TConfUserListBox::AddUser(TUser* user) {
  if (user == nullptr) return;
  if (!m_loaded) {
    if (m_users.contains(user)) return;
    // Members arrive one by one while the entry runs: the row goes at the
    // end, and the rows above it keep their tops.
    const bool extend = !m_geometryDirty && m_tops.size() == static_cast<size_t>(m_users.size()) + 1;
    m_users.append(user);
    if (extend) {
      // LineCount reads m_entered, so the member goes into the set first; otherwise he would count
      // as absent, with one line. With tops 0, 20, 60 and a line height of 20, a member with two
      // cameras adds 60 + 40 = 100.
      if (HasEntered(user)) m_entered.insert(user);
      m_tops.push_back(m_tops.back() + m_lineHeight * LineCount(*user));
      SetRowCount(static_cast<int>(m_users.size()));
      viewport()->update();
      return;
    }
  } else if (PassesFilter(user)) {
    if (!m_users.contains(user)) m_users.append(user);
    SortUsers();
  }
  UpdateRowCount();
  Refresh();
}

// With remove false the member stays listed and only the order is brought up to date, as for
// someone who left but is still a member. With remove true the listed objects are read for their
// ids, so the member must still exist at this point.
void TConfUserListBox::RemoveUser(bool remove, int64_t userId) {
  if (remove) {
    for (int i = 0; i < m_users.size(); ++i) {
      if (m_users.at(i)->GetUserID() != userId) continue;
      TUser* user = m_users.takeAt(i);
      // The pressed, hot and selected member and the name key all refer to this object and are
      // dropped with the row. m_entered needs no cleaning here: UpdateRowCount marks the geometry
      // stale and EnsureGeometry fills the set anew.
      if (m_mouseDownUser == user) {
        m_mouseDownUser = nullptr;
        m_mouseDownDevice = nullptr;
      }
      if (m_drawOptions->HotObject() == user) m_drawOptions->SetHotObject(nullptr);
      m_drawOptions->Unselect(user);
      m_nameKeys.erase(user);
      break;
    }
  } else if (m_loaded) {
    SortUsers();
  }
  UpdateRowCount();
  Refresh();
}

// Collation keys are costly to make, so each is kept until the display name differs from the one
// it was made for. SortUsers holds the addresses of returned keys while further ones are added, so
// the map must not move its elements.
const QCollatorSortKey& TConfUserListBox::NameKey(const TUser* user) {
  const QString name = user->GetDisplayName();
  auto found = m_nameKeys.find(user);
  if (found == m_nameKeys.end()) {
    found = m_nameKeys.emplace(user, TNameKey{name, m_collator.sortKey(name)}).first;
  } else if (found->second.Name != name) {
    found->second.Name = name;
    found->second.Key = m_collator.sortKey(name);
  }
  return found->second.Key;
}

// The first match wins, and a granted right (3) ranks before an applied one (2) of any kind. A
// member with SpeakState 3 and ControlState 2 gets 4, not 5.
int TConfUserListBox::GetSortRank(const TUser& user) {
  const TConfUserInfo& info = user.ConfUserInfo();
  if (user.AccountType() == 6) return 0;
  if (user.IsConfChair()) return 1;
  if (info.ControlState == 3) return 2;
  if (info.OperateState == 3) return 3;
  if (info.SpeakState == 3) return 4;
  if (info.ControlState == 2) return 5;
  if (info.OperateState == 2) return 6;
  if (info.SpeakState == 2) return 7;
  return 8;
}

// The class of a single member, by the same rule that SortUsers applies to the whole list.
int TConfUserListBox::SortClass(const TUser& user) const {
  return HasEntered(&user) ? GetSortRank(user) : kAbsentRank;
}

void TConfUserListBox::SortUsers() {
  // The classes and name keys once per sort, not once per comparison.
  const TRefUserList& entered = WindowCtx().Conf().EnteredMembers();
  // A set makes the entered test a quick lookup per member instead of a search through the entered
  // list.
  QSet<const TUser*> enteredSet;
  enteredSet.reserve(entered.GetCount());
  for (int i = 0; i < entered.GetCount(); ++i) enteredSet.insert(entered.GetItem(i));
  struct TEntry {
    int Rank;
    const QCollatorSortKey* Key;
    TUser* User;
  };
  std::vector<TEntry> entries;
  entries.reserve(m_users.size());
  for (TUser* user : std::as_const(m_users))
    entries.push_back({enteredSet.contains(user) ? GetSortRank(*user) : kAbsentRank, &NameKey(user), user});
  // Stable, so members of equal rank and name keep their order and do not swap rows from one sort
  // to the next.
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    if (a.Rank != b.Rank) return a.Rank < b.Rank;
    return a.Key->compare(*b.Key) < 0;
  });
  for (int i = 0; i < m_users.size(); ++i) m_users[i] = entries[static_cast<size_t>(i)].User;
  // The tops belong to the old order; members with different numbers of cameras have changed
  // places.
  m_geometryDirty = true;
}

void TConfUserListBox::UpdateRowCount() {
  m_geometryDirty = true;
  SetRowCount(static_cast<int>(m_users.size()));
  // The same count with other rows: the scroll range follows the heights.
  Resize();
}

void TConfUserListBox::SetUserFilter(const QString& value) {
  if (value == m_userFilter) return;
  m_userFilter = value;
  Rebuild(true);
}

bool TConfUserListBox::PassesFilter(const TUser* user) const {
  if (user == nullptr) return false;
  // An empty filter lets everyone through; otherwise the display name must contain the text in the
  // same case.
  return m_userFilter.isEmpty() || user->GetDisplayName().contains(m_userFilter, Qt::CaseSensitive);
}

void TConfUserListBox::Refresh() {
  // A device report replaces the members' device objects: a pressed
  // device that is gone is forgotten (compared, never read).
  if (m_mouseDownDevice != nullptr &&
      (m_mouseDownUser == nullptr ||
       m_mouseDownUser->VideoDeviceIn().DeviceList().IndexOf(m_mouseDownDevice) < 0))
    m_mouseDownDevice = nullptr;
  m_geometryDirty = true;
  viewport()->update();
}

// ---- geometry ----

int TConfUserListBox::LineCount(const TUser& user) const {
  // Absent members take one line however many devices they have, and so do entered ones without a
  // camera. The answer is only as fresh as m_entered, which EnsureGeometry fills.
  if (!m_entered.contains(&user)) return 1;
  return std::max(1, UserDeviceCount(user));
}

// m_tops has one entry more than there are rows, the last being the total height. With a line
// height of 20 and entered members with 1, 3 and 0 cameras it becomes 0, 20, 80, 100. A size that
// does not fit m_users forces the computation even when the flag is clear.
void TConfUserListBox::EnsureGeometry() {
  if (!m_geometryDirty && m_tops.size() == static_cast<size_t>(m_users.size()) + 1) return;
  m_geometryDirty = false;
  // The entered set comes before the heights, because LineCount looks members up in it.
  const TRefUserList& entered = WindowCtx().Conf().EnteredMembers();
  m_entered.clear();
  m_entered.reserve(entered.GetCount());
  for (int i = 0; i < entered.GetCount(); ++i) m_entered.insert(entered.GetItem(i));
  m_tops.resize(static_cast<size_t>(m_users.size()) + 1);
  int top = 0;
  for (int i = 0; i < m_users.size(); ++i) {
    m_tops[static_cast<size_t>(i)] = top;
    top += m_lineHeight * LineCount(*m_users.at(i));
  }
  m_tops.back() = top;
}

int TConfUserListBox::GetRowHeight(int row) {
  EnsureGeometry();
  if (row < 0 || row >= m_users.size()) return 0;
  return m_tops[static_cast<size_t>(row) + 1] - m_tops[static_cast<size_t>(row)];
}

int TConfUserListBox::RowTop(int row) {
  EnsureGeometry();
  // A row past the end gives the total height, the top of the row that would come next.
  const int clamped = std::clamp(row, 0, static_cast<int>(m_users.size()));
  return m_tops[static_cast<size_t>(clamped)];
}

int TConfUserListBox::RowAtOffset(int y) {
  EnsureGeometry();
  if (y < 0 || y >= m_tops.back()) return -1;
  // Finds the first top beyond y; the row before it holds the point. With tops 0, 20, 80, 100 an
  // offset of 20 finds 80 at index 2 and so gives row 1. An offset of 100 was already turned down
  // above.
  const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
  return static_cast<int>(after - m_tops.begin()) - 1;
}

QRect TConfUserListBox::GetLineRect(int row, int line) {
  const QRect rowRect = GetRowRect(row);
  return QRect(rowRect.x(), rowRect.y() + line * m_lineHeight, rowRect.width(), m_lineHeight);
}

// The member is reported even when no device line is hit, so user can be set while device is null.
// Both are null outside the rows.
void TConfUserListBox::HitTest(int x, int y, TFadexVideoDevice*& device, TUser*& user) {
  device = nullptr;
  user = nullptr;
  const int row = RowAtPos(x, y);
  if (row < 0) return;
  user = UserAt(row);
  if (user == nullptr) return;
  const QRect rowRect = GetRowRect(row);
  // Every device line of the member, as the rows are laid out.
  for (int i = 0; i < UserDeviceCount(*user); ++i) {
    // A line counts only if it fits into the row. An absent member with three devices has a row
    // one line high, so his second and third devices cannot be hit.
    const int top = rowRect.y() + i * m_lineHeight;
    if (y >= top && y < top + m_lineHeight && x >= rowRect.x() && x < rowRect.x() + rowRect.width() &&
        top + m_lineHeight <= rowRect.y() + rowRect.height()) {
      device = UserDeviceOf(*user, i);
      return;
    }
  }
}

bool TConfUserListBox::QueryVideoOpen(const QString& deviceId) const {
  // Without a handler every video counts as closed.
  bool opened = false;
  if (OnQueryVideoOpen) OnQueryVideoOpen(deviceId, opened);
  return opened;
}

TUser* TConfUserListBox::HotUser() const { return dynamic_cast<TUser*>(m_drawOptions->HotObject()); }

QString TConfUserListBox::RowText(int row) const {
  const TUser* user = UserAt(row);
  if (user == nullptr) return QString();
  QString text = user->GetDisplayName();
  const TFadexVideoDeviceList& devices = user->VideoDeviceIn().DeviceList();
  for (int i = 0; i < devices.GetCount(); ++i)
    text += QStringLiteral("  ") + devices.GetItem(i)->GetDisplayName();
  return text;
}

// ---- what a line shows ----

int TConfUserListBox::PermissionIcon(const TUser& user) const {
  // There is one icon for both rights, and control goes before operate: with ControlState 3 and
  // OperateState 2 the granted control shows, not the application.
  const TConfUserInfo& info = user.ConfUserInfo();
  if (info.ControlState == 2) return kIconControlApplied;
  if (info.ControlState == 3) return kIconControlGranted;
  if (info.OperateState == 2) return kIconOperateApplied;
  if (info.OperateState == 3) return kIconOperateGranted;
  return kNoIcon;
}

int TConfUserListBox::SpeakIcon(const TUser& user) const {
  const TConfUserInfo& info = user.ConfUserInfo();
  if (info.SpeakState != 3) return kNoIcon;
  // Without a usable microphone of mine nothing of mine is heard.
  if (user.IsMe() && !user.HasAudioInDevice()) return kNoIcon;
  // Levels from 67 up are high, 34 to 66 medium and the rest low, so a member who may speak but is
  // silent still shows the low icon.
  if (info.MicLevel > 66) return kIconSpeakHigh;
  if (info.MicLevel > 33) return kIconSpeakMedium;
  return kIconSpeakLow;
}

// The first match wins: my own disabled camera comes before everything about its video, and a
// synchronised or polled video hides the kind of device. A video that is open but not synchronised
// falls through to the device's own icon.
int TConfUserListBox::DeviceIcon(const TUser& user, int line) const {
  const TFadexVideoDevice* device = UserDeviceOf(user, line);
  if (UserDeviceCount(user) == 0 || device == nullptr)
    return IsMobileMember(user) ? kIconMobileNoCamera : kIconNoDevice;
  if (user.IsMe() && device->inuse != 1) return kIconDeviceDisabled;
  if (const TConfVideoFrame* frame = ConfVideoFrames().FindByDeviceID(device->id)) {
    if (frame->VideoSyncToPC() || frame->VideoSyncToMobile())
      return frame->Polling() ? kIconPolling : kIconSynchronised;
  }
  if (IsMobileMember(user)) return kIconMobileDevice;
  if (device->camtype != 0) return kIconPtzCamera;
  if (device->videotype == 3) return kIconFileSource;
  if (device->videotype == 4) return kIconMixedVideo;
  return kIconDevice;
}

TFadexVideoDevice* TConfUserListBox::MixerDevice() const {
  const TUser* mixer = WindowCtx().Conf().Members().FindMixerUser();
  // Mixer positions are shown only when the mixed-video member has exactly one device; with none
  // or several, callers get null and leave the column out.
  if (mixer == nullptr || UserDeviceCount(*mixer) != 1) return nullptr;
  return UserDeviceOf(*mixer, 0);
}

int TConfUserListBox::MixerPosition(const TUser& user, int line) const {
  // During a paint the device looked up once by paintEvent is used; at other times it is looked up
  // here. The result 0 means that the device is not in the mix.
  TFadexVideoDevice* mixer = m_paint.Active ? m_paint.Mixer : MixerDevice();
  const TFadexVideoDevice* device = UserDeviceOf(user, line);
  if (mixer == nullptr || device == nullptr) return 0;
  const TFadexMixerDeviceList& entries = mixer->MixerDevices();
  const int index = entries.IndexOfID(device->id);
  return index < 0 ? 0 : entries.GetItem(index)->Position;
}

int TConfUserListBox::NameWidth(int lineWidth) const {
  const int columns = (m_paint.Active ? m_paint.Mixer : MixerDevice()) != nullptr ? 4 : 3;
  return lineWidth - kUserListNameLeft - columns * kIconSize - kUserListRightGap;
}

QString TConfUserListBox::LineText(const TUser& user, int line) const {
  // The first line carries the member's name, not that of his first camera; camera names appear
  // from the second line on.
  if (line == 0) return user.GetDisplayName();
  const TFadexVideoDevice* device = UserDeviceOf(user, line);
  return QStringLiteral("  ") + (device != nullptr ? device->GetDisplayName() : QString());
}

// 0 is plain, 1 under the mouse, 2 with an open video, which wins over the mouse. PaintMember
// makes the same choice inline, so a change must be made in both places.
int TConfUserListBox::BackgroundState(const TUser& user, int row, int line) {
  if (!HasEntered(&user)) return 0;
  const TFadexVideoDevice* device = UserDeviceOf(user, line);
  if (device != nullptr && QueryVideoOpen(device->id)) return 2;
  const bool hot = m_mouseInside && GetLineRect(row, line).contains(m_mousePos);
  return hot ? 1 : 0;
}

// ---- painting ----

void TConfUserListBox::paintEvent(QPaintEvent* event) {
  // Members enter, leave and change devices between paints.
  m_geometryDirty = true;
  // What every row reads, once per paint.
  m_paint.Mixer = MixerDevice();
  // From here to the reset below, helpers trust m_paint.Mixer. The flag must not stay set after
  // the paint, as a device report may replace the object behind that pointer.
  m_paint.Active = true;
  // The metrics are found by the font's address, and the same font object may have been assigned
  // another face since the last paint.
  m_paint.Metrics.clear();
  TBaseDrawListBox::paintEvent(event);
  m_paint.Active = false;
}

const QPixmap& TConfUserListBox::LineBackground(int state, const QSize& size) {
  // The skin's picture stretched once per state and line size, not per line.
  const TQuarvBitmap& picture = Pictures().Conf().ConfUserListBg().GetStateBitmap(state);
  TBackground& cached = m_backgrounds[static_cast<size_t>(state)];
  // The picture's cache key changes when the skin gives it new content, so a stale pixmap is
  // noticed even at the same size.
  const qint64 key = picture.GetGPImage().cacheKey();
  if (cached.Key != key || cached.Pixmap.size() != size) {
    cached.Key = key;
    cached.Pixmap = QPixmap(size);
    // A new pixmap has undefined content. With an empty picture the line stays transparent and the
    // base colour from DoBeforePaintRows shows through.
    cached.Pixmap.fill(Qt::transparent);
    if (!picture.IsEmpty()) {
      QPainter g(&cached.Pixmap);
      picture.DrawNineGrid(g, QRectF(QPointF(0, 0), size), 0, 0, 0, 0);
    }
  }
  return cached.Pixmap;
}

const QPixmap& TConfUserListBox::Icon(const TImageList& icons, int index) {
  static const QPixmap kNone;
  // An index outside the cache gives an empty pixmap, which PaintMember does not draw.
  if (index < 0 || index >= static_cast<int>(m_icons.size())) return kNone;
  // The list's own copies, drawn without a conversion; made again when the
  // shared list was drawn anew (a skin's colours).
  TBackground& cached = m_icons[static_cast<size_t>(index)];
  const QImage image = icons.GetImage(index);
  if (cached.Key != image.cacheKey()) {
    cached.Key = image.cacheKey();
    cached.Pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
  }
  return cached.Pixmap;
}

// Few fonts occur in a paint, so a plain search will do. The address is the key, so a font passed
// in must live until the paint ends. A call with a new font may move the stored metrics, so use
// the reference before asking again.
const QFontMetrics& TConfUserListBox::MetricsOf(const TQuarvFont& font) {
  for (auto& [owner, metrics] : m_paint.Metrics)
    if (owner == &font) return metrics;
  m_paint.Metrics.emplace_back(&font, QFontMetrics(font.GetGPFont()));
  return m_paint.Metrics.back().second;
}

const QStaticText& TConfUserListBox::FittedText(const QString& text, const TQuarvFont& font,
                                                const QFontMetrics& metrics, int width) {
  // A thousand members with a few lines each; past that it starts again.
  constexpr qsizetype kMaxFitted = 8192;
  // The width is not part of the key, so a new width empties the cache. That happens on resizing
  // and also when a mixed video appears or goes, since NameWidth then changes by one column.
  if (width != m_fittedWidth || m_fitted.size() >= kMaxFitted) {
    m_fitted.clear();
    m_fittedWidth = width;
  }
  const QFont& face = font.GetGPFont();
  QString key = face.key();
  // The separator keeps the font's key and the text apart, so that two different pairs cannot run
  // together into the same key.
  key += QChar(0x1F);
  key += text;
  auto found = m_fitted.find(key);
  if (found == m_fitted.end()) {
    QStaticText fitted(metrics.elidedText(text, Qt::ElideRight, width));
    // Otherwise Qt would guess the format, and a display name with markup in it would be drawn as
    // rich text.
    fitted.setTextFormat(Qt::PlainText);
    fitted.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out with the font it is later drawn in; another font at drawing time would force a new
    // layout.
    fitted.prepare(QTransform(), face);
    found = m_fitted.insert(key, fitted);
  }
  return found.value();
}

void TConfUserListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, palette().color(QPalette::Base));
}

void TConfUserListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TUser* user = UserAt(row);
  if (user == nullptr) return;
  // Takes the set the row heights were computed from, so the number of painted lines matches the
  // height of the row.
  PaintMember(g, *user, m_entered.contains(user), rowRect);
}

void TConfUserListBox::PaintMember(QPainter& g, TUser& user, bool entered, const QRect& rowRect) {
  TImageList& icons = IconsForm().pilConfUserIcons;
  const bool hasMixer = (m_paint.Active ? m_paint.Mixer : MixerDevice()) != nullptr;
  const int lines = entered ? std::max(1, UserDeviceCount(user)) : 1;
  const int w = icons.Width();
  const int h = icons.Height();
  auto drawIcon = [&](int index, int x, const QRect& line) {
    const QPixmap& icon = Icon(icons, index);
    if (icon.isNull()) return;
    g.drawPixmap(QPointF(x, line.y() + (line.height() - h) / 2), icon);
  };
  // The columns count from the right: device, speak, permission, mixer position. On a line from 0
  // to 200 with icons 16 wide and the gap of 4 they start at 180, 164, 148 and 132.
  for (int i = 0; i < lines; ++i) {
    const QRect line(rowRect.x(), rowRect.y() + i * m_lineHeight, rowRect.width(), m_lineHeight);
    const TFadexVideoDevice* device = UserDeviceOf(user, i);
    const bool opened = device != nullptr && QueryVideoOpen(device->id);
    int state = 0;
    if (entered) state = opened ? 2 : (m_mouseInside && line.contains(m_mousePos) ? 1 : 0);
    g.drawPixmap(line.topLeft(), LineBackground(state, line.size()));
    // These two belong to the member and not to a camera, so only his first line has them.
    if (i == 0 && entered) {
      drawIcon(PermissionIcon(user), line.x() + line.width() - 3 * w - kUserListRightGap, line);
      drawIcon(SpeakIcon(user), line.x() + line.width() - 2 * w - kUserListRightGap, line);
    }
    const TQuarvFont& font = m_drawOptions->GetFont(&user, entered);
    const QFontMetrics& metrics = MetricsOf(font);
    const int textHeight = metrics.height();
    const QRect textRect(line.x() + kUserListNameLeft, line.y() + (line.height() - textHeight) / 2,
                         std::max(0, NameWidth(line.width())), textHeight);
    g.setFont(font.GetGPFont());
    g.setPen(font.GetBrush().color());
    const QStaticText& fitted = FittedText(LineText(user, i), font, metrics, textRect.width());
    g.drawStaticText(QPointF(textRect.x(), textRect.y() + (textRect.height() - fitted.size().height()) / 2),
                     fitted);
    // An absent member's line ends with the name; device icon and mixer position are for entered
    // members.
    if (!entered) continue;
    drawIcon(DeviceIcon(user, i), line.x() + line.width() - w - kUserListRightGap, line);
    if (hasMixer && device != nullptr) {
      const int position = MixerPosition(user, i);
      if (position != 0) {
        // A copy is coloured, as the font from the draw options is shared by other rows. The
        // painter keeps the red font and pen, which the next line replaces before it draws its
        // text.
        TQuarvFont red;
        red.Assign(&font);
        red.SetColor(kUserListMixerPositionColor);
        red.SetBold(false);
        g.setFont(red.GetGPFont());
        g.setPen(red.GetBrush().color());
        g.drawText(QRect(line.x() + line.width() - 4 * w - kUserListRightGap, line.y(), w, line.height()),
                   Qt::AlignCenter, QString::number(position));
      }
    }
  }
}

// ---- mouse and keyboard ----

void TConfUserListBox::BeginVideoDrag(Qt::MouseButton button, const QPoint& pos) {
  const TUser* me = WindowCtx().Me();
  // Dragging feeds mixed videos, so it takes the left button, the chair and the CanVideoMixer
  // permission. A mixed video (account type 6) cannot itself be dragged.
  if (button != Qt::LeftButton || me == nullptr || !me->PermissionInfo().CanVideoMixer || !IAmChair() ||
      m_mouseDownUser == nullptr || m_mouseDownUser->AccountType() == 6)
    return;
  // A drag that ran is no click: the release opens or closes nothing.
  if (WindowCtx().DragObject().DragUserVideo(viewport(), pos, m_mouseDownDevice, m_mouseDownUser))
    m_mouseDownDevice = nullptr;
}

void TConfUserListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  m_leftPressed = event->button() == Qt::LeftButton;
  HitTest(pos.x(), pos.y(), m_mouseDownDevice, m_mouseDownUser);
  if (m_mouseDownUser != nullptr) {
    const int line =
        m_mouseDownDevice != nullptr ? UserDeviceIndexOf(*m_mouseDownUser, m_mouseDownDevice) : 0;
    // Set after the base class has handled the press, because DoCurrentRowChanged puts the current
    // line back to 0. A hit without a device selects the first line.
    m_currentLine = std::max(0, line);
  }
  m_drawOptions->SetSelected(m_mouseDownUser);
  // Last, since it needs the hit stored above and may clear m_mouseDownDevice again.
  BeginVideoDrag(event->button(), pos);
}

void TConfUserListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click keeps what the first one hit.
  TBaseDrawListBox::mouseDoubleClickEvent(event);
}

void TConfUserListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  m_mousePos = event->position().toPoint();
  m_mouseInside = true;
  // Set before UpdateCursor, which reads the hot member. It names only the member; which of his
  // lines is lit follows from m_mousePos while painting.
  m_drawOptions->SetHotObject(UserAt(RowAtPos(m_mousePos.x(), m_mousePos.y())));
  UpdateCursor(m_mousePos);
  viewport()->update();
}

void TConfUserListBox::UpdateCursor(const QPoint& pos) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  const bool synchronised = conf != nullptr && conf->SyncMode != smeNone;
  const bool voiceActivation = conf != nullptr && conf->VoiceActivation;
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Voice activation forbids the whole list, even to the chair and outside the rows. A sync mode
  // forbids only the rows and only to those who are not the chair. Otherwise just a device whose
  // video is being polled shows the forbidden cursor.
  if ((HotUser() != nullptr && !IAmChair() && synchronised) || voiceActivation) {
    shape = Qt::ForbiddenCursor;
  } else {
    TFadexVideoDevice* device = nullptr;
    TUser* user = nullptr;
    HitTest(pos.x(), pos.y(), device, user);
    const TConfVideoFrame* frame = device != nullptr ? ConfVideoFrames().FindByDeviceID(device->id) : nullptr;
    if (frame != nullptr && frame->Polling()) shape = Qt::ForbiddenCursor;
  }
  viewport()->setCursor(shape);
}

void TConfUserListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) PopupMenuAt(event->position().toPoint());
}

void TConfUserListBox::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse's menu comes with the right button's release.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  KeyboardMenu();
}

void TConfUserListBox::KeyboardMenu() {
  // The press comes first, so the menu acts on the current row and not on what the mouse hit
  // earlier. The menu then opens in the middle of the current line.
  KeyboardPress();
  if (m_mouseDownUser == nullptr) return;
  const int row = static_cast<int>(m_users.indexOf(m_mouseDownUser));
  PopupMenuAt(GetLineRect(row, m_currentLine).center());
}

void TConfUserListBox::DoMouseEnter() { m_mouseInside = true; }

void TConfUserListBox::DoMouseLeave() {
  m_mouseInside = false;
  m_drawOptions->SetHotObject(nullptr);
  viewport()->update();
}

void TConfUserListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers) {
  // The line number belongs to the row left behind, and the new member may have fewer cameras.
  m_currentLine = 0;
  m_drawOptions->SetSelected(UserAt(row));
}

void TConfUserListBox::KeyboardPress() {
  // The keyboard presses the current line as the mouse would.
  m_mouseDownUser = UserAt(ItemIndex());
  // An absent member is pressed without a device. The same happens if his cameras have become
  // fewer than m_currentLine, as UserDeviceOf then returns null.
  m_mouseDownDevice = m_mouseDownUser != nullptr && HasEntered(m_mouseDownUser)
                          ? UserDeviceOf(*m_mouseDownUser, m_currentLine)
                          : nullptr;
}

void TConfUserListBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  TUser* current = UserAt(ItemIndex());
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current != nullptr) {
    KeyboardPress();
    // Sent only after KeyboardPress, because listeners read the pressed member and device, as they
    // do after a mouse click.
    Q_EMIT Click();
    return;
  }
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && current != nullptr) {
    const int lines = HasEntered(current) ? std::max(1, UserDeviceCount(*current)) : 1;
    m_currentLine = std::clamp(m_currentLine + (key == Qt::Key_Right ? 1 : -1), 0, lines - 1);
    viewport()->update();
    return;
  }
  if (key == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
    KeyboardMenu();
    return;
  }
  // Selects all listed members, thus only those who pass the filter. Without multiple selection
  // the key goes on to the base class.
  if (key == Qt::Key_A && (event->modifiers() & Qt::ShiftModifier) && m_drawOptions->CanMultiSelect()) {
    m_drawOptions->ClearSelection();
    for (TUser* user : std::as_const(m_users)) m_drawOptions->Select(user);
    viewport()->update();
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
