#pragma once

// What the two session-ending notices share: the button bar with "log in
// again" left of OK, the warning picture, the skin of the command line and
// the start of a new program process.
//
// GUI thread only.

#include <QString>
#include <initializer_list>

class QEvent;
class QKeyEvent;
class QLabel;
class QObject;
class QWidget;

namespace quarv {

class TBaseDialogForm;

namespace notice {

// Client size of the forced-logout and the deleted-account notice.
inline constexpr int kLoginAgainWidth = 370;
inline constexpr int kLoginAgainHeight = 190;
inline constexpr int kUserDestroyedWidth = 375;
inline constexpr int kUserDestroyedHeight = 165;
inline constexpr int kWarningSize = 64;

// Captions the buttons, moves "log in again" left of OK and makes OK the
// default button; "log in again" starts the program and ends the dialog.
void SetupButtons(TBaseDialogForm& form);
// Widens the buttons to their translated texts.
void FitButtons(TBaseDialogForm& form);
// After the base arranged the bar: OK and "log in again" swap places.
void SwapButtons(TBaseDialogForm& form, QObject* watched, QEvent* event);
// Escape and Enter close the notice as OK does; true when handled.
bool HandleKey(TBaseDialogForm& form, QKeyEvent* event);
// The 64 x 64 warning picture; empty when the file is missing.
QLabel* CreateWarningImage(QWidget* parent);
// A word-wrapped label of the notice's client panel.
QLabel* CreatePrompt(TBaseDialogForm& form, const char* name, const QString& text);
// The warning picture on the left, the texts above each other on the right.
void LayOut(TBaseDialogForm& form, QLabel* image, std::initializer_list<QLabel*> texts);
// Selects the skin and keeps its folder for the application.
void SelectSkin(const QString& skinName);
// A new program process without arguments in the program's folder.
bool StartProgramAgain();

}  // namespace notice

}  // namespace quarv
