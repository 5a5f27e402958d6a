#pragma once

// The navigator of one options category: a column of page buttons. A page
// is made the first time its button is chosen, inside the page panel of
// the dialog, and then lives as long as the dialog; choosing another
// button only changes which page is in front. Only pages that exist are
// checked, compared and saved.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"
#include "quarv/BaseOptionsFram.h"
#include "quarv/NavBtnList.h"

class QLabel;

namespace quarv {

class TImageList;

class TConfigNavigatorFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kButtonHeight = 40;
  static constexpr int kTopHeight = 4;

  TConfigNavigatorFrame(QWidget* owner, QWidget* pagePanel, const TImageList* imageList);
  ~TConfigNavigatorFrame() override;

  // Frees the pages and buttons and makes one button per page class.
  void SetCategory(TOptionsFrameClassCategory* category);
  // Selects the first page when none is selected, then shows the selected one.
  void Activate();
  void SetActivePage(int index);
  void ShowActivePage();
  int GetPageCount() const { return Buttons.Count(); }
  // Null when the page was not made yet.
  TBaseOptionsFrame* GetPage(int index) const;
  int IndexOfFrameClass(const TOptionsFrameClass* frameClass) const;
  bool AnyPageModified() const;
  // Asks every made page in button order; false at the first that fails.
  bool CheckPages(int& pageIndex, QWidget*& focusControl, QString& message);
  void SaveAllPages();

  TNavBtnList Buttons;
  TOptionsFrameClassCategory* Category = nullptr;
  QWidget* PagePanel;
  TMvsPanel* pnlTop;

 Q_SIGNALS:
  void PageCreated(TConfigNavigatorFrame* navigator, TBaseOptionsFrame* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClearButtons();

  const TImageList* m_imageList;
  std::vector<QLabel*> m_separators;
};

}  // namespace quarv
