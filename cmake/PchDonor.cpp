// An empty unit: it carries a precompiled header for targets that share it
// (cmake/PalvoPch.cmake).
