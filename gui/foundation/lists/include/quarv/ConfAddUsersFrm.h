#pragma once

// The picker the conference window opens: a class of its own so that the
// conference window finds it (and closes it when the conference ends).

#include "quarv/AddUsersFrm.h"

namespace quarv {

class TConfAddUsersForm : public TAddUsersForm {
  Q_OBJECT

 public:
  using TAddUsersForm::TAddUsersForm;
};

}  // namespace quarv
