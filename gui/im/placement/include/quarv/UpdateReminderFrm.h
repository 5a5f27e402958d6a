#pragma once

// TUpdateReminderForm: the corner notice that a newer version was
// downloaded. It offers the notes, "upgrade now" (which tells where the
// downloaded setup file is; nothing is started and the client keeps running)
// and "later" (the version is not offered again). It never takes the
// focus, sits on the corner stack of its monitor's work area with the other
// notices (TCornerStack), closes after 10 seconds unless the pointer is over
// it, and closes when the server connection is lost. One at a time; it frees itself when closed.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFrm.h"
#include "quarv/CornerStack.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TGuiTimer;
class TLinkLabel;

class TUpdateReminderForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 265;
  static constexpr int kClientHeight = 137;
  // The notice closes itself after this long.
  static constexpr int kAutoCloseMs = 10000;
  // Its gap to the right edge of the work area.
  static constexpr int kRightGap = TCornerStack::kRightMargin;

  explicit TUpdateReminderForm(QWidget* owner = nullptr);
  ~TUpdateReminderForm() override;

  // Opens the reminder for the setup file unless its version was declined,
  // a conference is in no-disturb mode, the user is a guest, updates are
  // off, the file cannot be read, or a reminder is open already.
  static void Execute(const QString& setupFile, const QString& infoFile);
  // The open reminder; null when none.
  static TUpdateReminderForm* Find();

  // The key under which a setup file's version is declined: the version the
  // update module wrote beside it ("<setup>.version"), else the file's
  // SHA-256 in hexadecimal; empty when the file cannot be read.
  static QString VersionKey(const QString& setupFile);
  // Adds the setup file's version to the declined list.
  static void Decline(const QString& setupFile);
  static bool IsDeclined(const QString& setupFile);

  void Translate() override;

  const QString& SetupFile() const { return m_setupFile; }
  const QString& InfoFile() const { return m_infoFile; }

  // The links' actions.
  void ReadDescClick();
  void UpdateClick();
  void LaterClick();

  QLabel* lblTitle = nullptr;
  TLinkLabel* lblReadDesc = nullptr;
  TLinkLabel* lblUpdate = nullptr;
  TLinkLabel* lblLater = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void DoShow() override;

 private:
  void LayOutLinks();
  void AutoCloseTick();

  QString m_setupFile;
  QString m_infoFile;
  TGuiTimer* m_autoClose;
};

}  // namespace quarv
