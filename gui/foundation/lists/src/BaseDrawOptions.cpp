/*
 * Keeps the avatar, selection and hover state that an owner-drawn list paints from, and asks the
 * owning widget to repaint when a value really changes. The setters compare first, so setting the
 * same value again costs no repaint.
 */
#include "quarv/BaseDrawOptions.h"

namespace quarv {

TBaseDrawOptions::TBaseDrawOptions(QWidget* owningControl) : m_owner(owningControl) {}

void TBaseDrawOptions::Changed() {
  if (m_owner) m_owner->update();
}

void TBaseDrawOptions::SetAvatarSelBig(bool value) {
  if (m_avatarSelBig == value) return;
  m_avatarSelBig = value;
  Changed();
}

void TBaseDrawOptions::SetAvatarSize(TAvatarSizeEnum value) {
  if (m_avatarSize == value) return;
  m_avatarSize = value;
  Changed();
}

void TBaseDrawOptions::SetShowFreshText(bool value) {
  if (m_showFreshText == value) return;
  m_showFreshText = value;
  Changed();
}

void TBaseDrawOptions::Select(TDrawObject* object) {
  if (IsSelected(object)) return;
  // Without multi-selection the old entry goes first, so selecting B after A leaves [B], not [A,
  // B].
  if (!m_canMultiSelect) m_selection.clear();
  m_selection.append(object);
  Changed();
}

void TBaseDrawOptions::Unselect(TDrawObject* object) {
  if (m_selection.removeAll(object) > 0) Changed();
}

void TBaseDrawOptions::SetSelected(TDrawObject* object) {
  if (m_selection.size() == 1 && m_selection.first() == object) return;
  // Null means "select nothing", which is no change when the selection is already empty.
  if (!object && m_selection.isEmpty()) return;
  m_selection.clear();
  if (object) m_selection.append(object);
  Changed();
}

bool TBaseDrawOptions::IsSelected(const TDrawObject* object) const {
  return m_selection.contains(const_cast<TDrawObject*>(object));
}

void TBaseDrawOptions::SetHotObject(TDrawObject* object) {
  if (m_hotObject == object) return;
  m_hotObject = object;
  Changed();
}

}  // namespace quarv
