# Tests of the find window.
