# Tests of the crowd information and join dialogs.
