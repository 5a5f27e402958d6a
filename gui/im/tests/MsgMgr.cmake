# Tests of the MsgMgr area (filled by its owner).
