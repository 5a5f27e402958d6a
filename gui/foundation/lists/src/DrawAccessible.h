#pragma once

// What screen readers see of the owner-drawn lists and trees: the list (or
// tree) and one item per row (or laid-out node) with its text, place and
// state. Installed once as a QAccessible factory by the first list or tree.
//
// GUI thread only.

namespace quarv {

void InstallListAccessibility();

}  // namespace quarv
