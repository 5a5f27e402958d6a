# The user information dialog with profile editing. Its pages are options
# pages on the options dialog's navigator.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/BaseUserInfoFram.h
  include/quarv/UserInfoBasicFram.h
  include/quarv/UserInfoFrm.h
  include/quarv/UserInfoNeedAuthFram.h
  src/BaseUserInfoFram.cpp
  src/UserInfoBasicFram.cpp
  src/UserInfoFrm.cpp
  src/UserInfoNeedAuthFram.cpp
  src/UserInfoRegister.cpp
)
target_link_libraries(PalvoGuiIm PUBLIC Palvo::GuiOptions)
