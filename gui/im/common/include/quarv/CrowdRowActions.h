#pragma once

// The actions of a crowd's or a discussion's row, shared by the lists that
// show them (the crowds tab's two pages, the recent conversations): the
// group's chat and the SMS to its members, which of them show and run
// (RowActionStates), what each does, and what the row's buttons run (SMS,
// a mail to the members, the chat). The page's own commands (information,
// message settings, leaving) stay with its frame.
//
// The two actions are named for the kind ("acCrowdChat" and
// "acCrowdSMSSendText", or "acDiscussionChat" and
// "acDiscussionSMSSendText"), are the owner's children and take their
// texts from the owner, whose language section names them.
//
// GUI thread only.

#include <QObject>

#include "quarv/BaseAvatarObject.h"
#include "quarv/Hook.h"
#include "quarv/ModelContext.h"
#include "quarv/RowActionRules.h"

class QAction;
class QWidget;

namespace quarv {

class TDrawObject;

class TCrowdRowActions : public QObject {
  Q_OBJECT

 public:
  // owner: the frame; its child.
  TCrowdRowActions(QWidget* owner, TGroupKind kind);

  QAction* Chat;
  QAction* SMSSendText;

  // The owner's current crowd or discussion (its selected one); null for none.
  THook<void(TDrawObject*& group)> OnQueryGroup;
  TDrawObject* CurrentGroup() const;

  void Update(const TRowActionEnv& env);
  // Runs an action after an update when the rules let it run.
  void Run(TRowAction action, const TRowActionEnv& env);
  // A left click on a button of the group's row.
  void ButtonClick(TDrawObject* group, TDestObjectButton button, const TRowActionEnv& env);

 private:
  void Execute(TRowAction action);

  QWidget* m_owner;
  TRowActionStates m_states;
};

}  // namespace quarv
