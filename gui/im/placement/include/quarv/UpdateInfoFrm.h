#pragma once

// TUpdateInfoForm: the update notes of a downloaded version, shown as plain
// text. "Upgrade now" (OK) closes the dialog and tells where the verified
// setup file is (nothing is started; the client keeps running); "Later"
// (Cancel) declines the version and closes it; Escape only closes it. One
// at a time, modeless.
//
// GUI thread only.

#include <QPlainTextEdit>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TUpdateInfoForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 384;
  static constexpr int kClientHeight = 262;

  explicit TUpdateInfoForm(QWidget* owner = nullptr);

  // Opens the notes (reusing an open dialog), loads the information file,
  // keeps the setup file, shows and activates the dialog. Answers it.
  static TUpdateInfoForm* ShowNotes(const QString& setupFile, const QString& infoFile);
  static TUpdateInfoForm* Find();

  void Translate() override;
  const QString& SetupFile() const { return m_setupFile; }

  void UpdateClick();
  void LaterClick();

  QPlainTextEdit* memInfo = nullptr;

  QUARV_PUBLISHED_TEXT(ResImmediatelyUpdate, QStringLiteral("立即升级"));
  QUARV_PUBLISHED_TEXT(ResLaterUpdate, QStringLiteral("以后再说"));

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_setupFile;
};

}  // namespace quarv
