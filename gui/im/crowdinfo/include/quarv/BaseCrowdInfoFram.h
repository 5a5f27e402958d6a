#pragma once

// The base of the crowd information pages: the crowd a page shows and
// what I am to it. Giving a page its crowd reloads the page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TCrowd;

class TBaseCrowdInfoFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  using TBaseOptionsFrame::TBaseOptionsFrame;

  // Stores the crowd (not owned), works out the flags, then LoadOptions.
  void SetCrowd(TCrowd* crowd);
  TCrowd* Crowd() const { return m_crowd; }
  // The crowd is in my list of crowds.
  bool IsMyCrowd() const { return m_myCrowd; }
  // My user id is the crowd's creator's.
  bool IsCreator() const { return m_creator; }
  // Edits count only for the creator of one of my crowds.
  bool CanEdit() const { return m_crowd != nullptr && m_myCrowd && m_creator; }

 private:
  TCrowd* m_crowd = nullptr;
  bool m_myCrowd = false;
  bool m_creator = false;
};

}  // namespace quarv
