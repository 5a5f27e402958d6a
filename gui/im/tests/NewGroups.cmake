# Tests of the new crowd and new discussion dialogs.
