#pragma once

// The results of one question: its title over a grid of a header row and a
// row per choice (the choice, its share with a green bar, its voters),
// painted by the panel from the vote it looks up by id at every paint, so
// that incoming answers show at the next repaint and a vote that is gone
// paints no rows.
//
// GUI thread only.

#include <QFont>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QRect;

namespace quarv {

class TVote;
class TVoteLabel;

class TVoteReportPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kBorder = 16;
  static constexpr int kTitleBorder = 4;
  static constexpr int kRowHeight = 24;
  static constexpr int kPercentColumnWidth = 100;
  static constexpr int kCountColumnWidth = 80;
  // The inset of the bar in its cell and the margins of the choice text.
  static constexpr int kBarInset = 4;
  static constexpr int kTextMargin = 8;

  // captions: the choice, share and voters column captions.
  TVoteReportPanel(QWidget* parent, const QString& voteId, const QString& questionId,
                   const QStringList& captions);

  const QString& QuestionID() const { return m_questionId; }
  TVoteLabel* TitleLabel() const { return m_title; }
  QWidget* Grid() const { return m_grid; }
  // Repaints the grid (a new answer came in).
  void RepaintGrid();
  // The column widths at the grid's width.
  static int ChoiceColumnWidth(int gridWidth) { return gridWidth - kPercentColumnWidth - kCountColumnWidth; }

  // The attendance the shares are counted against: the voters, but at least
  // the persons entered while voting runs, from the stop on the total saved
  // then.
  static int Attendance(const TVote& vote);
  // The share's bar width in the inset and its percentage, rounded half to
  // even; no percentage (-1) and no bar when the total is 0.
  static int BarWidth(int insetWidth, int count, int total);
  static int Percent(int count, int total);

  // Counts the voters of each choice and the attendance, once per paint of
  // the grid; DrawCell then paints from them.
  void CountVoters();
  // Of the last CountVoters: each choice's voters.
  const std::vector<int>& Counts() const { return m_counts; }
  // Paints one cell (column 0 to 2, row 0 the header).
  void DrawCell(QPainter& painter, int column, int row, const QRect& cell) const;
  // Of the last CountVoters: what a row's cells show, so that the grid
  // paints again only the rows that changed.
  struct TRowState {
    bool shown = false;
    int count = 0;
    int total = 0;
    QString text;
    bool operator==(const TRowState&) const = default;
  };
  TRowState RowState(int row) const;

 private:
  QString m_voteId;
  QString m_questionId;
  QStringList m_captions;
  TVoteLabel* m_title;
  QWidget* m_grid;
  // The choices' texts; their elided forms are kept for the width and font
  // they were made for.
  void SetChoiceTexts(const QStringList& texts);
  const QString& ElidedChoiceText(const QPainter& painter, int choice, int width) const;

  // Of the last CountVoters: the choices' texts and voters, the attendance.
  QStringList m_choiceTexts;
  mutable QStringList m_elidedTexts;
  mutable int m_elidedWidth = -1;
  mutable QFont m_elidedFont;
  std::vector<int> m_counts;
  int m_total = 0;
};

}  // namespace quarv
