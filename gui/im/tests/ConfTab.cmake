# Tests of the conferences tab.
