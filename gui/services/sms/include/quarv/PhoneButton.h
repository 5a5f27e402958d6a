#pragma once

// One recipient of the new-message page: a skinned button named by its
// user's display name (the number when there is no user or no name), the
// number as its hint. Delete removes it when it has the focus; a right
// click or the context-menu key asks for its menu.
//
// GUI thread only.

#include <QPushButton>
#include <QString>

namespace quarv {

class TUser;

class TPhoneButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int kTextMargin = 20;

  TPhoneButton(QWidget* box, TUser* user, const QString& phoneNumber);

  TUser* User() const { return m_user; }
  const QString& PhoneNumber() const { return m_phoneNumber; }

 Q_SIGNALS:
  void RemoveRequested(TPhoneButton* button);
  void MenuRequested(TPhoneButton* button, const QPoint& globalPos);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TUser* m_user;
  QString m_phoneNumber;
};

}  // namespace quarv
