#pragma once

// The drawing and selection state every owner-drawn list or tree carries:
// avatar sizes, flashing, multi-select, the rows' font, the selected row
// objects (in selection order, not owned) and the hot (hovered) one. Every
// change repaints the owning control.
//
// GUI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "quarv/DrawObject.h"
#include "quarv/QuarvFont.h"

namespace quarv {

enum TAvatarSizeEnum { aseBig, aseSmall };

class TBaseDrawOptions {
 public:
  explicit TBaseDrawOptions(QWidget* owningControl = nullptr);
  virtual ~TBaseDrawOptions() = default;
  TBaseDrawOptions(const TBaseDrawOptions&) = delete;
  TBaseDrawOptions& operator=(const TBaseDrawOptions&) = delete;

  // Repaints the owning control when there is one.
  virtual void Changed();

  bool AvatarSelBig() const { return m_avatarSelBig; }
  void SetAvatarSelBig(bool value);
  TAvatarSizeEnum AvatarSize() const { return m_avatarSize; }
  void SetAvatarSize(TAvatarSizeEnum value);
  bool ShowFreshText() const { return m_showFreshText; }
  void SetShowFreshText(bool value);
  bool CanMultiSelect() const { return m_canMultiSelect; }
  // Only stores: the current selection stays as it is.
  void SetCanMultiSelect(bool value) { m_canMultiSelect = value; }
  bool CanFlashShow = true;

  TQuarvFont& Font() { return m_font; }
  const TQuarvFont& Font() const { return m_font; }
  QWidget* OwningControl() const { return m_owner; }

  void Select(TDrawObject* object);
  void Unselect(TDrawObject* object);
  // Makes the object the only selected one; nil empties the selection.
  void SetSelected(TDrawObject* object);
  TDrawObject* GetSelected() const { return m_selection.isEmpty() ? nullptr : m_selection.first(); }
  bool IsSelected(const TDrawObject* object) const;
  const QList<TDrawObject*>& Selection() const { return m_selection; }
  // Empties the selection without repainting (the caller repaints).
  void ClearSelection() { m_selection.clear(); }

  TDrawObject* HotObject() const { return m_hotObject; }
  void SetHotObject(TDrawObject* object);

  // Grey (128, 128, 128): the secondary texts of rows.
  static constexpr TColor kGrayTextColor = static_cast<TColor>(8421504);
  // A copy of the rows' font in grey, for the options that keep one.
  void AssignGrayFont(TQuarvFont& gray) const {
    gray.Assign(&m_font);
    gray.SetColor(kGrayTextColor);
  }

 private:
  bool m_avatarSelBig = true;
  TAvatarSizeEnum m_avatarSize = aseSmall;
  bool m_showFreshText = false;
  bool m_canMultiSelect = false;
  TDrawObject* m_hotObject = nullptr;
  TQuarvFont m_font;
  QPointer<QWidget> m_owner;
  QList<TDrawObject*> m_selection;
};

}  // namespace quarv
