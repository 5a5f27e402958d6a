# Tests of the avatar dialog.
