#pragma once

// The action of a conference's row, for the lists that show conferences
// (the conferences tab; next the conference windows' lists): entering the
// conference, when it shows and runs (RowActionStates), and the row's join
// button, which enters at once. The tab's other commands stay with its
// frame.
//
// The action is named "acEnterConf", is the owner's child and takes its
// text from the owner.
//
// GUI thread only.

#include <QObject>

#include "quarv/BaseAvatarObject.h"
#include "quarv/Hook.h"
#include "quarv/RowActionRules.h"

class QAction;
class QWidget;

namespace quarv {

class TConf;

class TConfRowActions : public QObject {
  Q_OBJECT

 public:
  // owner: the frame; its child.
  explicit TConfRowActions(QWidget* owner);

  QAction* acEnterConf;

  // The owner's current conference (its selected one); null for none.
  THook<void(TConf*& conf)> OnQueryConf;
  TConf* CurrentConf() const;

  void Update(const TRowActionEnv& env);
  // Runs an action after an update when the rules let it run.
  void Run(TRowAction action, const TRowActionEnv& env);
  // A left click on a button of the conference's row.
  void ButtonClick(TConf* conf, TDestObjectButton button, const TRowActionEnv& env);

 private:
  void Enter();

  QWidget* m_owner;
  TRowActionStates m_states;
};

}  // namespace quarv
