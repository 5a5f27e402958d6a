/*
 * Draws the result table of one question: a header row, then a row per choice with its text, a
 * percentage bar and a count. Each paint of the grid first calls CountVoters, which tallies the
 * current answers into m_counts and m_total. RowState then tells the grid which rows differ from
 * its kept picture, and DrawCell paints those. The panel holds only IDs between paints, so a vote
 * that has gone leaves the rows empty.
 */
#include "quarv/VoteReportPanel.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "quarv/ConfObject.h"
#include "quarv/SkinHooks.h"
#include "quarv/Vote.h"
#include "quarv/VoteControls.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

const QColor kHeaderBack(0xC0, 0xC0, 0xC0);  // silver
const QColor kGridLine(0x80, 0x80, 0x80);    // grey
const QColor kHeaderText(0x00, 0x00, 0xFF);  // blue
const QColor kBar(0x00, 0x80, 0x00);         // green

// The grid the panel paints: it takes no input. Its picture is kept and
// only the rows whose texts or shares changed are painted again: a large
// vote repaints every visible grid at each answer.
class TVoteReportGrid : public QWidget {
 public:
  TVoteReportGrid(TVoteReportPanel* panel, int rows) : QWidget(panel), m_panel(panel), m_rows(rows) {
    setFixedHeight(rows * TVoteReportPanel::kRowHeight);
    setEnabled(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Must come first: RowState and DrawCell read the counts, total and texts it refreshes.
    m_panel->CountVoters();
    QPainter painter(this);
    // Too narrow for the columns: the cells would not cover the grid.
    if (TVoteReportPanel::ChoiceColumnWidth(width()) < 1) {
      // This path bypasses the picture, so the record of drawn rows is dropped and the next normal
      // paint redraws them all.
      m_drawn.clear();
      DrawRows(painter, nullptr);
      return;
    }
    const qreal ratio = devicePixelRatioF();
    // The picture is sized in device pixels: 200 by 60 at a ratio of 1.5 gives 300 by 90.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const QPaintDevice* target = painter.paintEngine()->paintDevice();
    if (target != nullptr && target->devType() == QInternal::Image)
      format = static_cast<const QImage*>(target)->format();
    // Anything that alters the look of all rows calls for a new picture. It starts blank, so
    // m_drawn is emptied with it.
    if (m_picture.size() != pixels || m_picture.format() != format || m_picture.devicePixelRatio() != ratio ||
        m_pictureFont != font() || m_pictureDpi != QSize(logicalDpiX(), logicalDpiY())) {
      m_picture = QImage(pixels, format);
      m_picture.setDevicePixelRatio(ratio);
      // Gives the picture the widget's resolution so that point-sized fonts come out equally
      // large: 96 dpi becomes 3780 dots per metre.
      m_picture.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
      m_picture.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
      m_picture.fill(Qt::transparent);
      m_pictureFont = font();
      m_pictureDpi = QSize(logicalDpiX(), logicalDpiY());
      m_drawn.clear();
    }
    QPainter picture(&m_picture);
    // A painter on an image does not take over the widget's font or direction, so both are set
    // here.
    picture.setFont(font());
    picture.setLayoutDirection(layoutDirection());
    // After a clear, this fills the list with empty entries, which equal no state, so each row is
    // painted.
    m_drawn.resize(m_rows);
    DrawRows(picture, &m_drawn);
    picture.end();
    painter.drawImage(QPoint(0, 0), m_picture);
  }

 private:
  // Paints the rows whose state differs from the drawn one (all without it).
  void DrawRows(QPainter& painter, std::vector<std::optional<TVoteReportPanel::TRowState>>* drawn) {
    const int widths[] = {TVoteReportPanel::ChoiceColumnWidth(width()), TVoteReportPanel::kPercentColumnWidth,
                          TVoteReportPanel::kCountColumnWidth};
    for (int row = 0; row < m_rows; ++row) {
      if (drawn != nullptr) {
        TVoteReportPanel::TRowState state = m_panel->RowState(row);
        // A row can be repainted alone because the line it shares with its neighbour has the same
        // colour in both.
        if ((*drawn)[row] == state) continue;
        (*drawn)[row] = std::move(state);
      }
      int left = 0;
      for (int column = 0; column < 3; ++column) {
        const QRect cell(left, row * TVoteReportPanel::kRowHeight, widths[column],
                         TVoteReportPanel::kRowHeight);
        m_panel->DrawCell(painter, column, row, cell);
        left += widths[column];
      }
    }
  }

  TVoteReportPanel* m_panel;
  int m_rows;
  QImage m_picture;
  QFont m_pictureFont;
  QSize m_pictureDpi;
  // The state each row of m_picture was last painted with; an empty entry means not painted yet.
  std::vector<std::optional<TVoteReportPanel::TRowState>> m_drawn;
};

// Returns -1 for a null vote as well as for an unknown ID, so callers need only one check.
int QuestionIndex(const TVote* vote, const QString& questionId) {
  for (int i = 0; vote != nullptr && i < vote->QuestionList().GetCount(); ++i)
    if (vote->QuestionList().GetItem(i)->QuestionID == questionId) return i;
  return -1;
}

// The outline an aliased one-pixel pen draws for the rectangle, and the
// brush inside it, as fills: the grid has many cells, and fills are far
// cheaper than stroked outlines for the same pixels.
void DrawBox(QPainter& painter, const QRect& box, const QColor& line, const QColor* fill) {
  const int x = box.left();
  const int y = box.top();
  const int w = box.width();
  const int h = box.height();
  // Without a positive width and height the fills below do not apply, so the real pen draws the
  // shape.
  if (w < 1 || h < 1) {
    painter.setPen(line);
    painter.setBrush(fill != nullptr ? QBrush(*fill) : QBrush(Qt::NoBrush));
    painter.drawRect(box);
    return;
  }
  if (fill != nullptr && w > 1 && h > 1) painter.fillRect(QRect(x + 1, y + 1, w - 1, h - 1), *fill);
  // The outline covers one pixel more than the box each way: a 10 by 5 box at the origin paints x
  // 0 to 10 and y 0 to 5. Callers therefore shrink their rectangle by one first.
  painter.fillRect(QRect(x, y, w + 1, 1), line);
  painter.fillRect(QRect(x, y + h, w + 1, 1), line);
  painter.fillRect(QRect(x, y + 1, 1, h - 1), line);
  painter.fillRect(QRect(x + w, y + 1, 1, h - 1), line);
}

const TVoteQuestion* FindQuestion(const TVote* vote, const QString& questionId) {
  const int index = QuestionIndex(vote, questionId);
  return index < 0 ? nullptr : vote->QuestionList().GetItem(index);
}

// A voter's answer to the question. Answers are kept in question order, so
// the question's own position is tried before the search.
const TVoteAnswer* AnswerAt(const TVoteAnswerList& answers, int hint, const QString& questionId) {
  if (hint >= 0 && hint < answers.GetCount()) {
    const TVoteAnswer* answer = answers.GetItem(hint);
    if (answer->QuestionID == questionId) return answer;
  }
  return answers.FindByQuestionID(questionId);
}

}  // namespace

TVoteReportPanel::TVoteReportPanel(QWidget* parent, const QString& voteId, const QString& questionId,
                                   const QStringList& captions)
    : QFrame(parent), m_voteId(voteId), m_questionId(questionId), m_captions(captions) {
  setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(this, QStringLiteral("CONFVOTEPANEL"));
  const TVoteQuestion* question = FindQuestion(WindowCtx().Conf().Votes().FindByVoteID(voteId), questionId);

  auto* inner = new QFrame(this);
  inner->setFrameShape(QFrame::Box);
  inner->setLineWidth(1);
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(1, 1, 1, 1);
  innerLayout->setSpacing(0);
  m_title = new TVoteLabel(question != nullptr ? question->QuestionTitle : QString(), inner);
  QFont bold = font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_title->setContentsMargins(kTitleBorder, kTitleBorder, kTitleBorder, kTitleBorder);
  innerLayout->addWidget(m_title);
  // One header row plus one per choice, so four choices give five rows. The number is fixed here;
  // a missing question leaves only the header.
  m_grid = new TVoteReportGrid(this, 1 + (question != nullptr ? question->ChoiceList().GetCount() : 0));
  // Only the widget parent changes; the grid still takes its data from this panel.
  m_grid->setParent(inner);
  innerLayout->addWidget(m_grid);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  layout->addWidget(inner);
}

// Only schedules a paint; the recount happens in the grid's paintEvent.
void TVoteReportPanel::RepaintGrid() { m_grid->update(); }

// Counts the members now present while the vote has not been stopped, and the stored total
// afterwards. It is never below the number of voters, so people who answered and left cannot push
// a share above 100%: 5 answers with 3 present gives 5.
int TVoteReportPanel::Attendance(const TVote& vote) {
  const int voters = vote.UserAnswersList().GetCount();
  const int present = vote.Status < TVote::kStatusStopped
                          ? WindowCtx().Conf().EnteredMembers().GetPersonCount()
                          : vote.TotalUserCount;
  return std::max(voters, present);
}

int TVoteReportPanel::BarWidth(int insetWidth, int count, int total) {
  if (total <= 0) return 0;
  // Multiplying as double avoids integer overflow. By default nearbyint rounds halves to the even
  // number, so 1 of 2 over 101 pixels is 50.5 and gives 50.
  return static_cast<int>(std::nearbyint(static_cast<double>(insetWidth) * count / total));
}

// Returns -1 when there is no total to divide by. Halves go to the even number: 1 of 8 is 12.5 and
// gives 12, while 3 of 8 is 37.5 and gives 38.
int TVoteReportPanel::Percent(int count, int total) {
  if (total <= 0) return -1;
  return static_cast<int>(std::nearbyint(100.0 * count / total));
}

void TVoteReportPanel::SetChoiceTexts(const QStringList& texts) {
  if (texts == m_choiceTexts) return;
  m_choiceTexts = texts;
  // ElidedChoiceText compares only the number of texts, so it would miss a changed text unless the
  // cache is emptied here.
  m_elidedTexts.clear();
}

void TVoteReportPanel::CountVoters() {
  // Old results are dropped before the lookup, so a missing vote or question leaves no counts and
  // the choice rows turn blank.
  m_counts.clear();
  m_total = 0;
  const TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(m_voteId);
  const int questionIndex = QuestionIndex(vote, m_questionId);
  if (questionIndex < 0) {
    SetChoiceTexts({});
    return;
  }
  const TVoteChoiceList& choices = vote->QuestionList().GetItem(questionIndex)->ChoiceList();
  const int choiceCount = choices.GetCount();
  m_counts.assign(choiceCount, 0);
  // The choice of each one-letter (ASCII) choice character; any other
  // character set (none in a checked vote) is counted by searching the answer.
  std::array<int, 128> choiceOfLetter;
  choiceOfLetter.fill(-1);
  QStringList texts;
  // The fast path marks counted choices in a 32-bit mask, one bit per choice, hence the limit.
  bool singleLetters = choiceCount <= 32;
  for (int c = 0; c < choiceCount; ++c) {
    const QString& letter = choices.GetItem(c)->ChoiceChar;
    texts << choices.GetItem(c)->ChoiceText;
    // A letter that is not exactly one character, is outside the table or is already taken by
    // another choice sends the whole question to the slower search.
    if (letter.size() != 1 || letter.at(0).unicode() >= choiceOfLetter.size() ||
        choiceOfLetter[letter.at(0).unicode()] >= 0)
      singleLetters = false;
    else
      choiceOfLetter[letter.at(0).unicode()] = c;
  }
  SetChoiceTexts(texts);
  // One pass over the voters; a letter anywhere in the answer counts, once.
  const TVoteUserAnswersList& voters = vote->UserAnswersList();
  for (int v = 0; v < voters.GetCount(); ++v) {
    const TVoteAnswer* answer = AnswerAt(voters.GetItem(v)->AnswerList(), questionIndex, m_questionId);
    // A voter without an answer to this question adds to no choice but still counts in the total.
    if (answer == nullptr) continue;
    if (!singleLetters) {
      for (int c = 0; c < choiceCount; ++c)
        if (answer->AnswerChar.contains(choices.GetItem(c)->ChoiceChar)) ++m_counts[c];
      continue;
    }
    // With A as choice 0 and C as choice 2, "ACA" sets the mask to 1, then 5; the second A finds
    // its bit set and is skipped, so both choices gain one.
    uint32_t counted = 0;
    for (const QChar letter : answer->AnswerChar) {
      const int c = letter.unicode() < choiceOfLetter.size() ? choiceOfLetter[letter.unicode()] : -1;
      if (c < 0 || (counted >> c & 1u) != 0) continue;
      counted |= 1u << c;
      ++m_counts[c];
    }
  }
  // Shares are measured against attendance, not against the answers received.
  m_total = Attendance(*vote);
}

// Shortens all texts at once and keeps them until the width, the font or the texts change. The
// index must be that of an existing choice; DrawCell checks the row before calling.
const QString& TVoteReportPanel::ElidedChoiceText(const QPainter& painter, int choice, int width) const {
  if (width != m_elidedWidth || painter.font() != m_elidedFont ||
      m_elidedTexts.size() != m_choiceTexts.size()) {
    m_elidedWidth = width;
    m_elidedFont = painter.font();
    m_elidedTexts.clear();
    const QFontMetrics metrics = painter.fontMetrics();
    for (const QString& text : m_choiceTexts)
      m_elidedTexts << metrics.elidedText(text, Qt::ElideRight, width);
  }
  return m_elidedTexts.at(choice);
}

// Must include whatever DrawCell shows that can change, or the grid would skip a row that needs
// painting. The total is part of each choice row, so a change in attendance repaints them all. The
// header's state is constant, so it is painted once per picture.
TVoteReportPanel::TRowState TVoteReportPanel::RowState(int row) const {
  TRowState state;
  if (row == 0 || row > static_cast<int>(m_counts.size())) {
    state.shown = row == 0;
    return state;
  }
  state.shown = true;
  state.count = m_counts[row - 1];
  state.total = m_total;
  state.text = m_choiceTexts.value(row - 1);
  return state;
}

void TVoteReportPanel::DrawCell(QPainter& painter, int column, int row, const QRect& cell) const {
  // Neighbouring borders overlap: each cell starts one pixel left (and,
  // below the header, one pixel up).
  const QRect back = cell.adjusted(-1, row > 0 ? -1 : 0, 0, 0);
  const QColor fill = row == 0 ? kHeaderBack : QColor(Qt::white);
  DrawBox(painter, back.adjusted(0, 0, -1, -1), kGridLine, &fill);
  if (row == 0) {
    painter.setPen(kHeaderText);
    painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, m_captions.value(column));
    return;
  }
  // Rows beyond the current choices keep only their white background and border.
  if (row > static_cast<int>(m_counts.size())) return;
  const int count = m_counts[row - 1];
  painter.setPen(Qt::black);
  switch (column) {
    case 0: {
      const QRect text = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
      painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       ElidedChoiceText(painter, row - 1, text.width()));
      break;
    }
    case 1: {
      const QRect inset = cell.adjusted(kBarInset, kBarInset, -kBarInset, -kBarInset);
      // With 2 of 8 and an inset 60 pixels wide, the bar is 15 pixels and the text reads 25%.
      const int bar = BarWidth(inset.width(), count, m_total);
      if (bar > 0) painter.fillRect(QRect(inset.left(), inset.top(), bar, inset.height()), kBar);
      if (m_total > 0)
        painter.drawText(cell, Qt::AlignCenter, QStringLiteral("%1%").arg(Percent(count, m_total)));
      // Drawn after the bar so the frame stays visible on its edges; the null fill leaves the bar
      // and text inside untouched.
      DrawBox(painter, inset.adjusted(0, 0, -1, -1), kHeaderBack, nullptr);
      break;
    }
    default:
      painter.drawText(cell, Qt::AlignCenter, QString::number(count));
      break;
  }
}

}  // namespace quarv
