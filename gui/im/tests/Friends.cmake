# Tests of the friends tab.
