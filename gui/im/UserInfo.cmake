# The user information dialog with profile editing.
target_sources(PalvoGuiIm PRIVATE
  src/UserInfoRegister.cpp
)
