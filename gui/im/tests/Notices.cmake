# Tests of the Notices area (filled by its owner).
