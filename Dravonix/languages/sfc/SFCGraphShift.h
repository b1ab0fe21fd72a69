#pragma once
// Moving a part of a chart: a block and every block that follows it through the wires of its output pins,
// with the wires between them and the ends of the wires that lead into the moved part.
#include <vector>

class CGraphBlock;
class CSFCGraphTransition;

namespace sfcshift {
// The start block and every block reached downwards from it (output pin, wire, the block at the other end),
// never the stop block; a horizontal walk stops at convergences, which close the branch it moves.
std::vector<CGraphBlock*> CollectBelow(CGraphBlock* start, CGraphBlock* stop, bool horizontal);
// False when the moved branch would land a pin of the transition's column set on a column the transition
// already uses (the walk would reach the transition itself).
bool CanShiftHorizontally(CSFCGraphTransition* transition, CGraphBlock* below, int offset);
// Moves the collected blocks by (dx, dy) with their wires.
void ShiftFrom(CGraphBlock* start, int dx, int dy, CGraphBlock* stop);
} // namespace sfcshift
