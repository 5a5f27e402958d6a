# Tests of the Requests area (filled by its owner).
