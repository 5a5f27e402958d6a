#pragma once

// TAboutForm: the about box. The program's title with the version it was
// built as, the rights notice, a link to the home page (opened only when it
// is a web address), the operator's copyright text when the
// language folder has one ("Copyright.txt"), and a link to the agreement
// viewer (TLicenseForm). OK closes it.
//
// GUI thread only.

#include <QLabel>
#include <QPlainTextEdit>

#include "quarv/BaseDialogFrm.h"
#include "quarv/LicenseFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TLinkLabel;

class TAboutForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 384;
  static constexpr int kClientHeight = 262;
  static constexpr int kPictureHeight = 57;

  explicit TAboutForm(QWidget* owner = nullptr);

  // Shows the about box modally over the owner (which should be given: the
  // IM main window) and frees it.
  static void Execute(QWidget* owner);
  // "major.minor.patch.build" of this build.
  static QString VersionText();

  void Translate() override;
  // Opens the home page through the shell; false when it was refused.
  bool UrlClick();
  void LicenseClick();

  QLabel* imgAbout = nullptr;
  QLabel* lblAppTitle = nullptr;
  QLabel* lblCopyright = nullptr;
  TLinkLabel* lblUrl = nullptr;
  TLinkLabel* lblLicense = nullptr;
  QPlainTextEdit* memCopyright = nullptr;

  QUARV_PUBLISHED_TEXT(ResAboutTitleFmt, QStringLiteral("关于 %s"));

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowTexts();
};

}  // namespace quarv
