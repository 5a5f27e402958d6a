# The contact search tree, the main window's search results and the contact picker's tree.
target_sources(PalvoGuiIm PRIVATE
  src/SearchRegister.cpp
)
