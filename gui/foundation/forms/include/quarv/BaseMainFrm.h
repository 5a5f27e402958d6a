#pragma once

// The base of the windows that have a menu bar, tool bars or a status bar
// (the main windows): a QMainWindow with what every form shares: the form
// font set before a subclass builds its components, translation from the
// window's own section when it is created (CreateForm), the list of open
// forms (FindForm), window messages posted to it (kWmClose closes it) and
// the close hook that decides what closing does (hide unless it says
// otherwise).
//
// GUI thread only.

#include <QMainWindow>

#include "quarv/BaseFrm.h"
#include "quarv/Hook.h"
#include "quarv/WindowMessage.h"

namespace quarv {

class TBaseMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TBaseMainForm(QWidget* owner = nullptr);
  ~TBaseMainForm() override;

  // The translation; once.
  void AfterConstruction();
  virtual void Translate();
  void Close() { close(); }

  // Decides the close action (hide unless it changes it).
  THook<void(TCloseAction& action)> OnClose;

 Q_SIGNALS:
  // First when the window is destroyed.
  void BeforeDestroy();

 protected:
  virtual bool CloseQuery();
  virtual void WndMessage(TWindowMessageEvent& message);
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool m_constructed = false;
};

}  // namespace quarv
