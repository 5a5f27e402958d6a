/*
 * Turns a triggered status menu entry into a status change: Clicked passes the entry to the
 * source, which for usQuiet is first told to remember the notice.
 */
#include "quarv/UserStatusMenuItem.h"

namespace quarv {

TUserStatusMenuItem::TUserStatusMenuItem(const TStatusMenuEntry& entry, IUserStatusSource* source,
                                         QObject* parent)
    : QAction(entry.DisplayText, parent), m_entry(entry), m_source(source) {
  connect(this, &QAction::triggered, this, &TUserStatusMenuItem::Clicked);
}

void TUserStatusMenuItem::Clicked() {
  if (!m_source) return;
  if (m_entry.Status == usQuiet) m_source->RememberQuietNotice();
  m_source->ChangeMyStatus(m_entry.Status, m_entry.Desc);
}

}  // namespace quarv
