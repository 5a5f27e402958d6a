# Tests of the add-friend dialog.
