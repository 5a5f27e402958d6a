# Tests of the crowds and discussions tab.
