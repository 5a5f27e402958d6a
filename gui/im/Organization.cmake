# The organisation tab: the department tree and the pages of my and other servers' organisations.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/IMOrganizationsFrm.h
  include/quarv/IMOtherServerOrgsFrm.h
  include/quarv/IMPubGroupFrm.h
  include/quarv/IMPubGroupTreeView.h
  include/quarv/PubGroupTreeViewNode.h
  src/IMOrganizationsFrm.cpp
  src/IMOtherServerOrgsFrm.cpp
  src/IMPubGroupFrm.cpp
  src/IMPubGroupTreeView.cpp
  src/OrganizationRegister.cpp
  src/PubGroupTreeViewNode.cpp
)
