# Tests of the history archive and the IP camera viewer.
