# Tests of the recent conversations tab.
