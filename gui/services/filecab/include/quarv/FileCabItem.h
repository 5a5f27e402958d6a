#pragma once

// One entry of a cabinet folder: a sub-folder or a file. The texts of the
// user and time columns and the icon are cached here because they do not
// depend on the view; where a view drew an entry's links is the view's.
//
// GUI thread only.

#include <QString>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFileCabItem : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  virtual bool IsFolder() const { return false; }

  // All operations act on the checked entries.
  bool Checked = false;
  // Local time: a folder's creation, a file's upload.
  TDateTime DateTime = 0;
  // A file made here for an upload holds the local path until the server
  // answers.
  QString Name;
  // A folder's creator, a file's uploader.
  int64_t UserID = 0;

  // Caches of the list's columns, empty until first shown.
  QString DateText;
  QString UserName;
  // Index in the system image list; -1 until first shown.
  int ImageIndex = -1;
};

}  // namespace quarv
