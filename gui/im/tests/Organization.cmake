# Tests of the organisation tab.
