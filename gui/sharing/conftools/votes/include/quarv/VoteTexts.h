#pragma once

// The two texts a vote travels as: its questions (object XML of a
// TVoteQuestionList, the bytes of 11401/11403 and 21401/21403) and one
// member's answers (object XML of a TVoteAnswerList, the string of 11406
// and 21406). The vote module carries both unchanged, so another member's
// texts are outside input: received questions are capped before the views
// build from them, and received answers are checked against the vote's
// questions before they are stored, so that they can neither break the
// views nor count twice. The own texts are built from the questions and
// pass unchecked.
//
// GUI thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace quarv {

class TVote;
class TVoteAnswerList;
class TVoteQuestionList;

class TVoteTexts {
 public:
  // A vote holds 1 to kMaxQuestions questions of kMinChoices to kMaxChoices
  // choices (lettered "A" to "L"): the editor's limits, also the most a
  // received text shows.
  static constexpr int kMaxQuestions = 100;
  static constexpr int kMinChoices = 2;
  static constexpr int kMaxChoices = 12;
  // Don't parse question texts larger than this: a 100-question vote of
  // long titles stays far below it.
  static constexpr qsizetype kMaxQuestionTextBytes = 1024 * 1024;

  // The answer text with the declaration, as 11406 sends it.
  static QString AnswerText(const TVoteAnswerList& answers);

  // Loads a received question text into the list (emptied first): a text
  // over the size limit or one that does not parse leaves it empty; beyond
  // kMaxQuestions questions and kMaxChoices choices a question the rest is
  // dropped; every choice is lettered by its place. Faults are logged once.
  // False when the text was refused.
  static bool LoadReceivedQuestions(TVoteQuestionList& questions, const QByteArray& text);

  // Checks a received answer text against the vote's questions and stores
  // what holds as the user's answers, replacing earlier ones: answers to
  // unknown questions are dropped, a single-choice answer stays only as
  // exactly one of its question's letters, a multiple-choice answer keeps
  // its question's letters, each once, in choice order. A text that does
  // not parse or keeps no answer stores nothing (logged once); false then.
  static bool StoreReceivedAnswers(TVote& vote, int64_t userId, const QByteArray& text);
};

}  // namespace quarv
