#pragma once

// The controls the vote views build at run time, one marker class each, so
// that a view finds its own controls by class: a label and a panel (vote
// texts always as plain text), a check box, a radio button and a button. A
// question panel carries its question's id and a choice control its letter
// (kQuestionIdProperty, kChoiceCharProperty), never a pointer to the vote.
// They have no object names: the translator leaves their texts, which are
// the vote's, as they are.
//
// GUI thread only.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace quarv {

inline constexpr char kQuestionIdProperty[] = "QuestionID";
inline constexpr char kChoiceCharProperty[] = "ChoiceChar";

class TVoteLabel : public QLabel {
  Q_OBJECT

 public:
  // Plain text, word-wrapped: a member's text is never read as rich text.
  explicit TVoteLabel(const QString& text, QWidget* parent);
};

class TVotePanel : public QFrame {
  Q_OBJECT

 public:
  // White (the skin's vote panel) with the border as its margins.
  TVotePanel(QWidget* parent, int border);
};

class TVoteCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;
};

class TVoteRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;
};

class TVoteButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;
};

// A choice's caption as typed: "&" doubled so that it is no mnemonic.
QString VoteChoiceCaption(const QString& text);

}  // namespace quarv
