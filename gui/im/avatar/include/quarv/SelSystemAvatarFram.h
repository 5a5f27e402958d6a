#pragma once

// The system page of the avatar dialog: one 60 x 60 button per system
// avatar in a white scroll box, laid out in rows; a click (or Space on the
// focused button) selects that avatar and fires Select.
//
// GUI thread only.

#include <QList>
#include <QToolButton>

#include "quarv/BaseFram.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/SysAvatarList.h"

class QScrollArea;

namespace quarv {

class TSelSystemAvatarFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // The buttons' side, the step between them and the margin.
  static constexpr int kButtonSide = 60;
  static constexpr int kButtonStep = 68;
  static constexpr int kMargin = 8;
  // The avatar inside a button keeps this margin on every side.
  static constexpr int kAvatarMargin = 5;

  // Lists the avatars of the folder (the shipped one when empty).
  explicit TSelSystemAvatarFrame(QWidget* owner = nullptr, const QString& folder = QString());
  ~TSelSystemAvatarFrame() override;

  const TSysAvatarList& Avatars() const { return m_avatars; }
  // -1 while none is selected.
  int SelectedIndex() const { return m_selectedIndex; }
  const TQuarvBitmap& SelectedPicture() const { return m_selectedPicture; }
  // The button of each avatar, in the list's order.
  const QList<QToolButton*>& AvatarButtons() const { return m_buttons; }
  // Re-skins and repaints the visible avatar buttons.
  void RefreshButtons();

  // Where the button of an index goes for a client width of the box.
  static QPoint ButtonPos(int index, int clientWidth);

  QScrollArea* sbxAvatars;

 Q_SIGNALS:
  void Select();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AvatarButtonClick(int index);
  void LayoutButtons();

  TSysAvatarList m_avatars;
  QList<QToolButton*> m_buttons;
  QWidget* m_grid;
  int m_selectedIndex = -1;
  TQuarvBitmap m_selectedPicture;
};

}  // namespace quarv
