#pragma once

// One cabinet's base information: its id, kind, owner and space figures.
//
// GUI thread only.

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexFileBox;

class TFileCabObject : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Id and space; the kind and owner stay.
  void AssignFromFadexFileBox(const TFadexFileBox& box);
  // One file-box payload; false (and nothing changed) when it does not parse.
  bool LoadFromXml(const QString& text);

  int64_t Capacity = 0;
  // The owner id of the base-information request: a user or a public group.
  int64_t DestObjectID = 0;
  int64_t FileCabID = 0;
  int64_t UsedSpace = 0;
  // A TFileCabKind value.
  int FileCabType = 0;
};

}  // namespace quarv
