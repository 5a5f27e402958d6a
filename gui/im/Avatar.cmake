# The avatar dialog: system avatars, a custom avatar cut from a picture, a camera photo.
target_sources(PalvoGuiIm PRIVATE
  src/AvatarRegister.cpp
)
