/*
 * Builds the controls of a find page and drives its searches. RandomSearch and GoToPage both mark
 * the page busy, disable the buttons and hand over to the page's SendSearch; the answer comes back
 * through ShowResults, which ends the busy state and fills the grid. KeywordSearch, PrevPage and
 * NextPage all go through GoToPage, so the busy and empty-keyword checks stand in one place.
 * m_keywordMode tells which kind of search ran last and decides whether the paging controls show.
 * The grid is null until Init, so code that can run earlier tests for it.
 */
#include "quarv/BaseSearchFram.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "quarv/BaseSearchGrid.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SearchDrawOptions.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Names of this file alone (the library is compiled in batches).
namespace findpage {

// The keyword box's font is this much larger than the page's.
constexpr int kKeywordFontStep = 2;
// The grid's rows; its columns follow the number of results.
constexpr int kGridRows = 3;

// Fills three rows before adding a column, so cells stay as large as the count allows: 3 results
// give one column, 5 give two with one of the six cells left empty, 7 to 9 give three. No results
// still give one column.
int ColumnsFor(qsizetype results) {
  if (results <= 3) return 1;
  return results <= 6 ? 2 : 3;
}

}  // namespace findpage

// Makes everything but the grid, whose class comes from a virtual method that can't be called
// while the base is being constructed.
TBaseSearchFrame::TBaseSearchFrame(QWidget* owner) : TBaseFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(8, 8, 8, 4);
  layout->setSpacing(6);

  pnlKeyword = new QWidget(pnlFrameClient);
  pnlKeyword->setObjectName(QStringLiteral("pnlKeyword"));
  edtKeyword = new QLineEdit(pnlKeyword);
  edtKeyword->setObjectName(QStringLiteral("edtKeyword"));
  edtKeyword->setMaxLength(kMaxKeywordLength);
  QFont larger = edtKeyword->font();
  larger.setPointSize(larger.pointSize() + findpage::kKeywordFontStep);
  edtKeyword->setFont(larger);
  btnSearch = new QPushButton(pnlKeyword);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  // Keeps a surrounding dialog from pressing the button on Enter by itself; Enter reaches it
  // through returnPressed below.
  btnSearch->setAutoDefault(false);
  auto* keyword = new QHBoxLayout(pnlKeyword);
  keyword->setContentsMargins(0, 0, 0, 0);
  keyword->addWidget(edtKeyword, 1);
  keyword->addWidget(btnSearch);
  layout->addWidget(pnlKeyword);

  pnlGridClient = new QWidget(pnlFrameClient);
  pnlGridClient->setObjectName(QStringLiteral("pnlGridClient"));
  auto* grid = new QVBoxLayout(pnlGridClient);
  grid->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlGridClient, 1);

  pnlBottom = new QWidget(pnlFrameClient);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  lblRandFind = new TLinkLabel(QString(), pnlBottom);
  lblRandFind->setObjectName(QStringLiteral("lblRandFind"));
  lblPageNo = new QLabel(pnlBottom);
  lblPageNo->setObjectName(QStringLiteral("lblPageNo"));
  btnPrev = new QPushButton(pnlBottom);
  btnPrev->setObjectName(QStringLiteral("btnPrev"));
  btnNext = new QPushButton(pnlBottom);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  for (QPushButton* button : {btnPrev, btnNext}) button->setAutoDefault(false);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(lblRandFind);
  bottom->addStretch(1);
  bottom->addWidget(lblPageNo);
  bottom->addSpacing(8);
  bottom->addWidget(btnPrev);
  bottom->addWidget(btnNext);
  layout->addWidget(pnlBottom);

  // Goes through the button rather than straight to KeywordSearch: click does nothing on a
  // disabled button, so Enter is refused while the page is busy.
  connect(edtKeyword, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
  connect(btnSearch, &QPushButton::clicked, this, &TBaseSearchFrame::KeywordSearch);
  connect(lblRandFind, &TLinkLabel::Clicked, this, &TBaseSearchFrame::RandomSearch);
  connect(btnPrev, &QPushButton::clicked, this, &TBaseSearchFrame::PrevPage);
  connect(btnNext, &QPushButton::clicked, this, &TBaseSearchFrame::NextPage);
  setTabOrder(edtKeyword, btnSearch);
}

TBaseSearchFrame::~TBaseSearchFrame() = default;

// Runs after the concrete class is constructed, since CreateGrid and SendSearch are its overrides.
// The tab order starts in the constructor and is finished here, because the grid has to exist to
// be linked in between the search button and the random link.
void TBaseSearchFrame::Init() {
  m_grid = CreateGrid(pnlGridClient);
  m_grid->setObjectName(QStringLiteral("grdResults"));
  m_grid->SetRowCount(findpage::kGridRows);
  m_grid->SetColCount(1);
  pnlGridClient->layout()->addWidget(m_grid);
  setTabOrder(btnSearch, m_grid);
  setTabOrder(m_grid, lblRandFind);
  setTabOrder(lblRandFind, btnPrev);
  setTabOrder(btnPrev, btnNext);
  RandomSearch();
}

void TBaseSearchFrame::Translate() {
  btnSearch->setText(QStringLiteral("查  找"));
  lblRandFind->setText(QStringLiteral("随便找找"));
  btnPrev->setText(QStringLiteral("上一页"));
  btnNext->setText(QStringLiteral("下一页"));
  ResCurrPageIndexFmt.SetText(QStringLiteral("当前第 %d 页"));
  if (m_grid != nullptr) m_grid->setAccessibleName(QStringLiteral("查找结果"));
  // The page label is empty until the first keyword search.
  const bool labelled = !lblPageNo->text().isEmpty();
  // The label's state is read before this call and its text rebuilt after it, so the number is put
  // into the format as it then stands.
  TBaseFrame::Translate();
  if (labelled) UpdatePageLabel();
}

// The old results go at once, and ShowNoResult is cleared before the grid repaints, so the wait
// isn't shown as a search that found nothing. The paging controls are hidden because random
// results have no page order.
void TBaseSearchFrame::RandomSearch() {
  if (m_busy || !WindowCtx().IsOnline()) return;
  m_busy = true;
  if (m_grid != nullptr) {
    m_grid->DrawOptions().ShowNoResult = false;
    m_grid->SetObjects({});
  }
  lblPageNo->hide();
  btnPrev->hide();
  btnNext->hide();
  m_keywordMode = false;
  UpdateButtons();
  m_pageIndex = 0;
  SendSearch(QString(), 0, kPageSize);
}

// Leaves the current results in the grid until the answer comes, unlike RandomSearch. The mode is
// set before the request so that ShowResults brings the paging controls back.
void TBaseSearchFrame::KeywordSearch() {
  if (!TPalvoFormfn::CheckOnline(this)) return;
  // As typed: spaces are a keyword too.
  m_keyword = edtKeyword->text();
  m_keywordMode = true;
  GoToPage(0);
  UpdatePageLabel();
}

// Pages count from 0, so page 2 asks for nine results from index 18. The range of the page isn't
// checked here; the disabled previous button keeps the user from going below 0.
void TBaseSearchFrame::GoToPage(int page) {
  if (m_busy) return;
  if (m_keyword.isEmpty()) {
    SkinObject().ShowInfo(this, EmptyKeywordText());
    edtKeyword->setFocus();
    return;
  }
  // Set before the request goes out, so that a further call is turned away until ShowResults
  // clears it.
  m_busy = true;
  UpdateButtons();
  m_pageIndex = page;
  SendSearch(m_keyword, page * kPageSize, kPageSize);
}

void TBaseSearchFrame::PrevPage() {
  GoToPage(m_pageIndex - 1);
  UpdatePageLabel();
}

// Without a keyword there is no following page, so next means another random set.
void TBaseSearchFrame::NextPage() {
  if (!m_keywordMode) {
    RandomSearch();
    return;
  }
  GoToPage(m_pageIndex + 1);
  UpdatePageLabel();
}

// Doesn't test m_busy itself: the caller must drop answers that aren't awaited. The grid's shape
// is set before its objects, because SetObjects checks the current cell against the new columns,
// and the buttons come last because they count the objects in the grid.
void TBaseSearchFrame::ShowResults(const QList<TDrawObject*>& results) {
  m_busy = false;
  m_grid->SetRowCount(findpage::kGridRows);
  m_grid->SetColCount(findpage::ColumnsFor(std::min<qsizetype>(results.size(), kPageSize)));
  for (QWidget* control :
       {static_cast<QWidget*>(btnPrev), static_cast<QWidget*>(btnNext), static_cast<QWidget*>(lblPageNo)})
    control->setVisible(m_keywordMode);
  m_grid->DrawOptions().ShowNoResult = true;
  m_grid->SetObjects(results);
  UpdateButtons();
}

void TBaseSearchFrame::UpdateButtons() {
  const qsizetype count = m_grid != nullptr ? m_grid->Objects().size() : 0;
  btnSearch->setEnabled(!m_busy);
  btnPrev->setEnabled(!m_busy && m_pageIndex > 0);
  // A full page is taken as a sign that more may follow. With 18 matches the second page still
  // allows next; the third comes back empty and allows only previous.
  btnNext->setEnabled(!m_busy && count >= kPageSize);
}

void TBaseSearchFrame::UpdatePageLabel() {
  lblPageNo->setText(WideFormat(ResCurrPageIndexFmt.Text(), m_pageIndex + 1));
}

// Gets the page keys when the focused child leaves them unhandled, as Qt then passes them to the
// parent.
void TBaseSearchFrame::keyPressEvent(QKeyEvent* event) {
  QPushButton* button = event->key() == Qt::Key_PageDown ? btnNext
                        : event->key() == Qt::Key_PageUp ? btnPrev
                                                         : nullptr;
  if (button == nullptr) {
    TBaseFrame::keyPressEvent(event);
    return;
  }
  // As a click would: only a shown, enabled button turns the page.
  if (button->isVisible() && button->isEnabled()) button->click();
}

}  // namespace quarv
