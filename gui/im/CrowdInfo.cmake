# The crowd information dialog with its pages, and the request to join a crowd.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/ApplyJoinCrowdFrm.h
  include/quarv/BaseCrowdInfoFram.h
  include/quarv/CrowdInfoBasicFram.h
  include/quarv/CrowdInfoFrm.h
  include/quarv/CrowdInfoMemberFram.h
  include/quarv/CrowdInfoSettingsFram.h
  src/ApplyJoinCrowdFrm.cpp
  src/BaseCrowdInfoFram.cpp
  src/CrowdInfoBasicFram.cpp
  src/CrowdInfoFrm.cpp
  src/CrowdInfoMemberFram.cpp
  src/CrowdInfoRegister.cpp
  src/CrowdInfoSettingsFram.cpp
)
# The pages stand in the options dialog's page navigator.
target_link_libraries(PalvoGuiIm PUBLIC Palvo::GuiOptions)
