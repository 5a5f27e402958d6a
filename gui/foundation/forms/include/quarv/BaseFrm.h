#pragma once

// The base of every window of the GUI. A form is a top-level QDialog whose
// Qt parent is its owner: a form owned by a control inside another form is
// that form's transient window and is destroyed with it.
//
// The form font (the menu font scaled to the screen) is set by the base
// constructor, before a subclass builds its components: they inherit it,
// and what a constructor changes (a bold title, a larger size) stays.
// Creation then runs a second step: AfterConstruction translates the form
// (subclasses override Translate to set the defaults of their texts before
// the language file applies). CreateForm does both; a form shown without it
// runs the second step before it first shows.
//
// ShowModal runs the form's own modal loop and blocks only the window of
// its owner (window-modal): other top-level windows of the program stay
// usable. Without an owner it blocks the whole application.
//
// Windows post messages to themselves as TWindowMessageEvent: every form
// posts kWmAfterShow after it has been shown; kWmClose closes a form.
//
// GUI thread only.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <utility>

#include "quarv/Hook.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/WindowMessage.h"

class QEventLoop;
class QScreen;

namespace quarv {

// An operation not allowed in the object's state.
class EInvalidOperation : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// Modal results, as callers test them.
enum TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};
// What closing a form does to it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// Where a form shows the first time: where it was put, or in the screen's centre.
enum TPosition { poDesigned, poScreenCenter };
// The commands of a window's system menu.
enum TSysCommand {
  scSize = 0xF000,
  scMove = 0xF010,
  scMinimize = 0xF020,
  scMaximize = 0xF030,
  scClose = 0xF060,
  scRestore = 0xF120
};

class TBaseForm : public QDialog {
  Q_OBJECT

 public:
  explicit TBaseForm(QWidget* owner = nullptr);
  ~TBaseForm() override;

  // The translation; once.
  void AfterConstruction();
  // Applies the language file (the form's class is the section).
  virtual void Translate();

  // Shows the form modal and answers its modal result; 0 at once when its
  // modal loop already runs. Raises EInvalidOperation ("Cannot make a
  // visible window modal") when the form is visible, disabled or modal.
  int ShowModal();
  bool InModalLoop() const { return m_inModalLoop; }
  int ModalResult() const { return m_modalResult; }
  // In the modal loop, a result other than mrNone ends the loop.
  void SetModalResult(int result);

  // Asks CloseQuery, then the close event decides: hide (the default),
  // free, minimise or stay. A modal form ends its loop with mrCancel.
  void Close() { close(); }

  TFormBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // The system menu, minimise and maximise buttons of the title bar.
  void SetBorderIcons(bool systemMenu, bool minimize, bool maximize);
  bool HasMaximizeButton() const { return m_biMaximize; }
  bool IsSizeable() const;
  TPosition Position() const { return m_position; }
  void SetPosition(TPosition position) { m_position = position; }

  // Centre the form on its owner's monitor when shown modal (true after creation).
  bool CenterOnOwnerMonitor = true;
  // Escape closes the form (a modal one ends with mrCancel); the windows a
  // user lives in (the main window, the login window) turn it off.
  bool EscapeCloses = true;
  // Decides the close action (hide unless it changes it).
  THook<void(TCloseAction& action)> OnClose;

  // True while the skin of the form is busy (skin layer query).
  bool SkinBusy() const;

  // The system-command handler: performs the command; subclasses override it.
  virtual void WMSysCommand(int command);

 Q_SIGNALS:
  // First when the form is destroyed (the form is no longer of its subclass then).
  void BeforeDestroy();

 protected:
  // Whether the form may close now.
  virtual bool CloseQuery();
  // Decides the close action; the base fires OnClose.
  virtual void DoClose(TCloseAction& action);
  // After the form was shown: posts kWmAfterShow.
  virtual void DoShow();
  // kWmAfterShow: the form and its skinned frame repaint (not while
  // minimised). A subclass's own handling runs after this one.
  virtual void WMAfterShow();
  // Window messages posted to the form.
  virtual void WndMessage(TWindowMessageEvent& message);
  // Adds flags (a window type replaces the form's own) to those of the border style.
  void SetExtraWindowFlags(Qt::WindowFlags flags);

  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // accept() and reject() end the modal loop (mrOk, mrCancel) or close the form.
  void done(int result) override;

 private:
  void UpdateWindowFlags();

  bool m_constructed = false;
  bool m_inModalLoop = false;
  bool m_modal = false;
  int m_modalResult = mrNone;
  QEventLoop* m_loop = nullptr;
  TFormBorderStyle m_borderStyle = bsSizeable;
  bool m_biSystemMenu = true;
  bool m_biMinimize = true;
  bool m_biMaximize = true;
  Qt::WindowFlags m_extraFlags;
  TPosition m_position = poDesigned;
  bool m_placed = false;
  // The size limits in force before a fixed border fixed the size.
  bool m_sizeFixed = false;
  QSize m_minimumSize;
  QSize m_maximumSize;
};

// Creates a form and runs its AfterConstruction.
template <class T, class... Args>
T* CreateForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

// Posts kWmClose to the open form of exactly that class, if there is one.
void CloseFormOfClass(const QMetaObject& formClass);
template <class T>
void CloseFormOfClass() {
  CloseFormOfClass(T::staticMetaObject);
}

// The steps that forms and frames share.
namespace formfn {

// 96 divided by the screen's pixels per inch.
double GetDpiFactor();
// A point size times the factor, rounded to the nearest integer (ties to
// even), at least 1.
int ScaledPointSize(double pointSize, double factor);
// The system's menu font with its point size scaled by GetDpiFactor.
QFont DefaultFont();
// Makes a widget's font bold and nothing else: family and size still
// follow its form.
void SetBold(QWidget* widget, bool bold = true);
// Centres the form on the monitor, or on the primary screen without one.
void CenterForm(QWidget* form, QScreen* monitor);

}  // namespace formfn

}  // namespace quarv
