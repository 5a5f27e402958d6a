# The recent conversations tab, and the user card the contact lists open.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/IMRecentFrame.h
  include/quarv/IMRecentListBox.h
  include/quarv/RecentDrawOptions.h
  include/quarv/RecentItem.h
  include/quarv/RecentItemList.h
  include/quarv/UserCardPopupFrm.h
  src/IMRecentFrame.cpp
  src/IMRecentListBox.cpp
  src/RecentItem.cpp
  src/RecentItemList.cpp
  src/RecentRegister.cpp
  src/UserCardPopupFrm.cpp
)
