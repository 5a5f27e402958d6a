# The avatar dialog: system avatars, a custom avatar cut from a picture, a camera photo.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/AvatarCutter.h
  include/quarv/SelCustomAvatarFram.h
  include/quarv/SelSystemAvatarFram.h
  include/quarv/SysAvatar.h
  include/quarv/SysAvatarList.h
  include/quarv/UserChangeAvatarFrm.h
  include/quarv/UserVideoAvatarFrm.h
  src/AvatarCutter.cpp
  src/AvatarRegister.cpp
  src/SelCustomAvatarFram.cpp
  src/SelSystemAvatarFram.cpp
  src/SysAvatar.cpp
  src/SysAvatarList.cpp
  src/UserChangeAvatarFrm.cpp
  src/UserVideoAvatarFrm.cpp
)
