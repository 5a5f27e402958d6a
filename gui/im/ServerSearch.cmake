# The find window: server search for users and crowds.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/BaseSearchFram.h
  include/quarv/BaseSearchGrid.h
  include/quarv/IMSearchFrm.h
  include/quarv/SearchCrowdFram.h
  include/quarv/SearchCrowdGrid.h
  include/quarv/SearchDrawOptions.h
  include/quarv/SearchUserFram.h
  include/quarv/SearchUserGrid.h
  src/BaseSearchFram.cpp
  src/BaseSearchGrid.cpp
  src/IMSearchFrm.cpp
  src/SearchCrowdFram.cpp
  src/SearchCrowdGrid.cpp
  src/SearchUserFram.cpp
  src/SearchUserGrid.cpp
  src/ServerSearchRegister.cpp
)
