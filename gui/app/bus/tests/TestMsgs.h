#pragma once

// Message classes of the bus's tests.

#include <atomic>

#include "quarv/BaseAttachObjectStreamQMsg.h"

namespace quarv::bustest {

QUARV_ENUM(TTestColour, tcRed, tcGreen, tcBlue)

class TTestMsg : public TQMsg {
  QUARV_QMSG_CLASS(TTestMsg)

 public:
  int Count = 0;
  int64_t Value = 0;
  QString Text;
  bool Flag = false;
  double Ratio = 0;
  TTestColour Colour = tcRed;
};

// A subclass: exact-class delivery keeps it apart from TTestMsg.
class TTestSubMsg : public TTestMsg {
  QUARV_QMSG_CLASS(TTestSubMsg)

 public:
  int Extra = 0;
};

// Counts its destructions, to see a message freed exactly once.
class TCountedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TCountedMsg)

 public:
  ~TCountedMsg() override { ++Destroyed; }
  int Sender = 0;
  int Sequence = 0;
  static std::atomic<int> Destroyed;
};

// A message with a class-typed published property: it cannot be assigned.
class TObjectPropMsg : public TQMsg {
  QUARV_QMSG_CLASS(TObjectPropMsg)

 public:
  TTestMsg Inner;
};

// A list to attach, counting its destructions.
class TCountedList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  ~TCountedList() override { ++Destroyed; }
  std::unique_ptr<TQuarvBase> CreateItem(const QString&) const override { return nullptr; }
  static std::atomic<int> Destroyed;
};

}  // namespace quarv::bustest
