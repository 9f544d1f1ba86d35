#pragma once

#include "geometry/ear_ring.h"

#include <atomic>
#include <vector>

// Ear clipping over a ring in its plane, every question asked exactly: a
// corner is cut off when it turns strictly left and no other corner lies in
// its closed triangle (but for nodes at the triangle's own points, the two
// ends of a bridge). A simple polygon always has such an
// ear, so it is cut to the end; a ring that has none left (one that crosses
// or touches itself) goes through three further steps: corners that make no
// area are dropped, a crossing of two neighbouring edges is cut away, and
// the ring is split along a diagonal that meets no edge. Whatever is left
// after those is left over.

namespace geom {

struct ring_cut {
    int dropped;   // corners dropped or left over
    bool whole;    // cut by ears alone, to the end
};

// Cuts the ring of `start`, appending each triangle's three corner numbers
// to *tri; with fan, a ring left over is written as a fan from its first
// node, so that no corner it still holds is lost.
//
// Each of the three takes an optional stop: once *stop is true, it ends
// before its next ear and returns what it has (cut_ring with whole false);
// the caller drops the part cut. One relaxed load an ear costs nothing
// beside the ear's search, and a stop is seen within one ear's time.
ring_cut cut_ring(ear_ring* r, int start, bool fan, std::vector<int>* tri, const std::atomic<bool>* stop = nullptr);

// Ears taken in the ring's order, each corner asked once and again only
// when a neighbour of it is cut, so that a long ring whose ears lie far
// apart (a spiral) is not searched round again for each. Returns a node still in
// the ring, for cut_ring to finish it (what is left when no corner asked
// is an ear, if any).
int cut_queued_ears(ear_ring* r, int start, std::vector<int>* tri, const std::atomic<bool>* stop = nullptr);

// Ears taken smallest circle first, as long as there are any, for a cut
// near the Delaunay triangulation (fewer flips to make it one): each
// corner's circle through its neighbours is known while it turns left, and
// an ear whose triangle holds a corner waits for a neighbour to change.
// Returns a node still in the ring, for cut_ring to finish it.
int cut_small_ears(ear_ring* r, int start, std::vector<int>* tri, const std::atomic<bool>* stop = nullptr);

// Whether a caller's stop (null: none) is set.
inline bool stop_asked(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

}  // namespace geom
