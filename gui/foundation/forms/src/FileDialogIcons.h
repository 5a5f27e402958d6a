#pragma once

// The pictures the file dialogs show for folders, files and places: the
// icon set's, in the skin's icon colours (the application style gives their
// tool buttons the same set). One provider for every dialog.
//
// GUI thread only.

class QAbstractFileIconProvider;

namespace quarv {

QAbstractFileIconProvider* FileDialogIcons();

}  // namespace quarv
