#pragma once

// What a chat window hands a receive view with each message (plain data).
//
// GUI thread only.

#include "quarv/QuarvRtti.h"

namespace quarv {

class TChatData;
class TGraphic;
class TUser;

struct TChatMessageInfo {
  // The message (borrowed); the rich view marks its first item as starting a line.
  TChatData* ChatData = nullptr;
  // Merged with the previous message of the same sender (one header).
  bool Combine = false;
  // When it was sent or stored, local time.
  TDateTime Time = 0;
  // Null for a notice the program writes.
  TUser* Sender = nullptr;
  bool IsMe = false;
  // Lay the new message out at once.
  bool FormatNow = true;
  // Shown for a picture that has not arrived (borrowed).
  const TGraphic* DefaultPicture = nullptr;
};

}  // namespace quarv
