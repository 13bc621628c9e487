// Removing the current node of a slot from its tree (the first half of moving a key in
// ReplaceKeys). The root keeps node number 1: a root with one child is first rotated
// down. The freed record's number is offered to the next insertion into the same
// index. A tree whose links disagree with each other is reported as 254
// "Error deleting node:  L:<case> " + file name, the case telling which check failed.
#pragma once

namespace qv::idx {

void RemoveNode(int slot);

}  // namespace qv::idx
