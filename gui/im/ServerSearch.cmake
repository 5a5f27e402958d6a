# The find window: server search for users and crowds.
target_sources(PalvoGuiIm PRIVATE
  src/ServerSearchRegister.cpp
)
