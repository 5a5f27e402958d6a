# The recent conversations tab, and the user card the contact lists open.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/UserCardPopupFrm.h
  src/RecentRegister.cpp
  src/UserCardPopupFrm.cpp
)
