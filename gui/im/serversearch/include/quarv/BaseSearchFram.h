#pragma once

// A page of the find window: the keyword box with its search button, the
// result grid, and a bar with "just look around" (a random search), the
// page label and the page buttons. Nine results a page.
//
// A page is busy from a request until its answer: no other request goes
// out, the buttons stay disabled, and only then is an answer taken (an
// answer that nothing on the page waits for is ignored). A page that never
// gets its answer stays busy; the window can be closed and opened again.
//
// The keyword goes out as typed (spaces too); an empty keyword asks the
// user for one. A keyword search while offline tells the user; a random
// search then does nothing.
//
// Keyboard: Enter in the keyword box searches, Page Down and Page Up turn
// the pages.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quarv {

class TBaseSearchGrid;
class TDrawObject;
class TLinkLabel;

class TBaseSearchFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // Results a page; also what a request asks for.
  static constexpr int kPageSize = 9;
  static constexpr int kMaxKeywordLength = 50;

  explicit TBaseSearchFrame(QWidget* owner = nullptr);
  ~TBaseSearchFrame() override;

  void Translate() override;

  // Sends a search without a keyword (from index 0) unless busy or offline.
  void RandomSearch();
  // The keyword box's text becomes the keyword; page 0.
  void KeywordSearch();
  // Sends the keyword's page unless busy; an empty keyword asks for one.
  void GoToPage(int page);
  void PrevPage();
  void NextPage();

  bool Busy() const { return m_busy; }
  bool KeywordMode() const { return m_keywordMode; }
  int PageIndex() const { return m_pageIndex; }
  QString Keyword() const { return m_keyword; }
  TBaseSearchGrid* Grid() const { return m_grid; }

  QWidget* pnlKeyword;
  QLineEdit* edtKeyword;
  QPushButton* btnSearch;
  QWidget* pnlGridClient;
  QWidget* pnlBottom;
  TLinkLabel* lblRandFind;
  QLabel* lblPageNo;
  QPushButton* btnPrev;
  QPushButton* btnNext;

  QUARV_PUBLISHED_TEXT(ResCurrPageIndexFmt, QStringLiteral("当前第 %d 页"));

 protected:
  // What the page tells the user when the keyword is empty.
  virtual QString EmptyKeywordText() const = 0;
  // A new grid of the page's class.
  virtual TBaseSearchGrid* CreateGrid(QWidget* parent) = 0;
  virtual void SendSearch(const QString& keyword, int fromIndex, int count) = 0;

  // The concrete page's constructor calls it last: the grid fills its
  // place and a random search starts.
  void Init();
  // Shows the answer's results (at most a page of them).
  void ShowResults(const QList<TDrawObject*>& results);

  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateButtons();
  void UpdatePageLabel();

  TBaseSearchGrid* m_grid = nullptr;
  QString m_keyword;
  int m_pageIndex = 0;
  bool m_busy = false;
  bool m_keywordMode = false;
};

}  // namespace quarv
