# The crowds and discussions tab: both lists and their pages.
target_sources(PalvoGuiIm PRIVATE
  src/CrowdTabRegister.cpp
)
