#pragma once

// The find window: searches the server for users and for crowds, nine
// results a page, on two pages switched by the buttons of its top bar
// (page 1 the users, page 2 the crowds). Each page is made the first time
// it shows and starts with a random search. One window at a time; closing
// frees it with its pages; Escape closes it.
//
// GUI thread only.

#include "quarv/BaseFrm.h"
#include "quarv/ImageList.h"

class QScreen;
class QToolButton;

namespace quarv {

class TSearchCrowdFrame;
class TSearchUserFrame;

class TIMSearchForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 757;
  static constexpr int kHeight = 539;
  static constexpr int kUserPage = 1;
  static constexpr int kCrowdPage = 2;
  static constexpr int kButtonBarHeight = 32;
  static constexpr int kPictureSize = 20;

  explicit TIMSearchForm(QWidget* owner = nullptr);
  ~TIMSearchForm() override;

  // The open window or a new one (centred on the monitor), at the page
  // (kCrowdPage, else the user page), shown and activated.
  static TIMSearchForm* ShowSearch(QScreen* monitor, int page);
  static TIMSearchForm* FindSearchForm();

  void Translate() override;
  int Page() const { return m_page; }
  // Nothing for the page already shown.
  void SelectPage(int page);

  TSearchUserFrame* UserFrame() const { return m_userFrame; }
  TSearchCrowdFrame* CrowdFrame() const { return m_crowdFrame; }

  QWidget* pnlButtons;
  QToolButton* btnSearchUser;
  QToolButton* btnSearchCrowd;
  QWidget* pnlPages;
  // The page buttons' pictures: users up and down, crowds up and down.
  TImageList pilSearch{kPictureSize, kPictureSize};

 protected:
  void DoClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int m_page = 0;
  TSearchUserFrame* m_userFrame = nullptr;
  TSearchCrowdFrame* m_crowdFrame = nullptr;
};

}  // namespace quarv
