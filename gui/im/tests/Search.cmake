# Tests of the contact search tree and the main window's search results.
