# The contact search tree, the main window's search results and the contact picker's tree.
target_sources(PalvoGuiIm PRIVATE
  src/IMMainSearchFrame.cpp
  src/IMSearchTreeView.cpp
  src/SearchRegister.cpp
  src/SearchSelUsersTree.cpp
  src/TextNode.cpp
  include/quarv/IMMainSearchFrame.h
  include/quarv/IMSearchTreeView.h
  include/quarv/SearchSelUsersTree.h
  include/quarv/TextNode.h
  include/quarv/UserNode.h
)
