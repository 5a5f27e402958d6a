#pragma once

// What the editor's sources share about its pictures: the image format's
// properties, the resource keys and the in-process copy of the editor's own
// format. Private to the editor.
//
// GUI thread only.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <map>
#include <memory>

#include "quarv/ChatSendEditor.h"
#include "quarv/Graphic.h"

namespace quarv {

// The picture's item name (a face token or a GUID) in its image format;
// the format's own name is the resource key.
inline constexpr int kPictureNameProperty = QTextFormat::UserProperty + 2;

struct TChatSendEditor::TEditorPicture {
  QString name;
  std::unique_ptr<TGraphic> graphic;
  QByteArray animation;
  QSize shown;
};

namespace chateditor {

// A resource key no other picture of the process has.
QString NewPictureKey();

// A copy of a picture, for the copied fragment or another editor.
struct TPictureCopy {
  QString name;
  std::unique_ptr<TGraphic> graphic;
  QByteArray animation;
};

// What the editor copied last: the fragment and the pictures it names,
// under the token its mime data carries. Only this process reads it back.
struct TCopiedFragment {
  QString token;
  QTextDocumentFragment fragment;
  std::map<QString, TPictureCopy> pictures;  // by resource key
};
TCopiedFragment& CopiedFragment();

}  // namespace chateditor

}  // namespace quarv
