# (tests added by their area)
