# Tests of the user information dialog.
