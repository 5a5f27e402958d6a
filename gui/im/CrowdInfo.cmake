# The crowd information dialog with its pages, and the request to join a crowd.
target_sources(PalvoGuiIm PRIVATE
  src/CrowdInfoRegister.cpp
)
