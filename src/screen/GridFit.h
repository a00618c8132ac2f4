#pragma once

class QTableView;

// Lays out a grid whose last column holds long texts (a message, a detail) so that they read
// whole, in view: every other column as wide as what it shows, the widest of them narrowed
// (never below their titles nor their longest word) where the last would have less than
// `leastLastWidth` pixels; the last takes the room left and wraps its texts, and each row grows to
// hold its cells. Call it again when the rows or the grid's width change.
void fitLastColumn(QTableView &grid, int leastLastWidth);
