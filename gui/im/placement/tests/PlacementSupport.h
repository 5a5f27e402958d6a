#pragma once

// A stand-in for the IM main window in the placement tests: a plain form
// that hands its events to a TIMMainPlacement as the main window does,
// with the desktop's answers (pointer, tray, hot keys, settings, the tray
// target) under the test's control.
//
// GUI thread only.

#include <QCloseEvent>
#include <QEvent>
#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

#include "MessageCounter.h"
#include "quarv/BaseFrm.h"
#include "quarv/ConfigClasses.h"
#include "quarv/IMMainPlacement.h"
#include "quarv/WindowMessage.h"

namespace quarv::placementtest {

using palvotest::TMessageCounter;

class TTestPlacement : public TIMMainPlacement {
 public:
  TTestPlacement(QWidget* form, std::unique_ptr<palvo::hotkeys::GlobalHotKeys> hotKeys)
      : TIMMainPlacement(form, std::move(hotKeys)) {}

  // Empty: the real pointer.
  std::optional<QPoint> cursor;
  // Empty: whether the desktop has a tray.
  std::optional<bool> trayIconShown = true;
  bool placesOwnWindows = true;
  TMessageCounter tray;
  TIMMainFormInfo formInfo;
  TSysHotkeyInfo hotkeyInfo;

 protected:
  QPoint CursorPos() const override { return cursor ? *cursor : TIMMainPlacement::CursorPos(); }
  bool TrayIconShown() const override {
    return trayIconShown ? *trayIconShown : TIMMainPlacement::TrayIconShown();
  }
  bool PlacesOwnWindows() const override { return placesOwnWindows; }
  QObject* TrayTarget() const override { return const_cast<TMessageCounter*>(&tray); }
  TIMMainFormInfo& FormInfo() override { return formInfo; }
  TSysHotkeyInfo& HotkeyInfo() override { return hotkeyInfo; }
};

// The main window's calls into its placement.
class TTestMainWindow : public TBaseForm {
 public:
  explicit TTestMainWindow(std::unique_ptr<palvo::hotkeys::GlobalHotKeys> hotKeys) {
    setObjectName(QStringLiteral("TestMainWindow"));
    setWindowTitle(QStringLiteral("Palvo placement test"));
    placement = new TTestPlacement(this, std::move(hotKeys));
  }
  TTestPlacement* placement;

 protected:
  void WMAfterShow() override {
    TBaseForm::WMAfterShow();
    placement->AfterShow();
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) placement->ActivationChanged(isActiveWindow());
    TBaseForm::changeEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (placement->Close()) {
      event->ignore();
      return;
    }
    TBaseForm::closeEvent(event);
  }
};

}  // namespace quarv::placementtest
