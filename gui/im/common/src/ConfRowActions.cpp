/*
 * Lets a list enter the conference of its current row. The owner answers OnQueryConf, Update turns
 * that answer and the environment into the action's visible and enabled state, and Run does the
 * same before it enters. The join button goes through Run too, so menu and button both enter the
 * conference the hook reports.
 */
#include "quarv/ConfRowActions.h"

#include <QAction>
#include <QWidget>

#include "quarv/Conf.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoFormfn.h"

namespace quarv {

TConfRowActions::TConfRowActions(QWidget* owner) : QObject(owner), m_owner(owner) {
  acEnterConf = NewNamedAction(this, "acEnterConf");
  connect(acEnterConf, &QAction::triggered, this, &TConfRowActions::Enter);
}

TConf* TConfRowActions::CurrentConf() const {
  TConf* conf = nullptr;
  if (OnQueryConf) OnQueryConf(conf);
  return conf;
}

void TConfRowActions::Update(const TRowActionEnv& env) {
  m_states = RowActionStates(TRowKind::Conf, CurrentConf(), env);
  acEnterConf->setVisible(m_states.Visible(TRowAction::ConfEnter));
  acEnterConf->setEnabled(m_states.Enabled(TRowAction::ConfEnter));
}

void TConfRowActions::Run(TRowAction action, const TRowActionEnv& env) {
  if (action != TRowAction::ConfEnter) return;
  Update(env);
  if (m_states.Enabled(action)) Enter();
}

void TConfRowActions::ButtonClick(TConf* conf, TDestObjectButton button, const TRowActionEnv& env) {
  if (conf != nullptr && button == ubeJoinConf) Run(TRowAction::ConfEnter, env);
}

// Asks for the conference once more, so nothing happens when the selection is gone since the last
// Update.
void TConfRowActions::Enter() {
  // The join button and the menu ask nothing more.
  if (TConf* conf = CurrentConf()) TPalvoFormfn::EnterConf(m_owner, false, conf->ConfID);
}

}  // namespace quarv
