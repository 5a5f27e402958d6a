# The organisation tab: the department tree and the pages of my and other servers' organisations.
target_sources(PalvoGuiIm PRIVATE
  src/OrganizationRegister.cpp
)
