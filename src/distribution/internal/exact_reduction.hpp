// The reduction against an exact CDF: the pieces of a result and a proven bound on
// the distance they add.
#pragma once

#include <limits>
#include <string_view>

#include "distribution/internal/exact_cdf.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// ExactlyReduced: the result, and `added`, a proven upper bound on the Kolmogorov
// distance of its normalised CDF from the exact one (the exact CDF divided by its
// total), the exact CDF's own rounding included; `integrated`, where asked for and
// known, a proven upper bound on the oscillation of the integral of that CDFs'
// difference (ProvenIntegratedError), infinity where not.
struct ExactlyReduced {
  RealPUD value;
  double added = 0.0;
  double integrated = std::numeric_limits<double>::infinity();
};

// ReduceExactly: at most `precision.pieces` ascending pieces for `cdf`, a chain of
// chords between knots at positions where the exact CDF was evaluated.
//   - All probability is kept: the probabilities, added in piece order, come as close
//     to cdf.Total() as rounding allows.
//   - The support is exact: the first piece starts at cdf.Lower() and the last ends
//     at cdf.Upper(). A stretch at an end whose probability rounds away against the
//     total keeps a piece of its own where the budget allows (its probability as
//     read, at least the smallest normal double), or widens the piece beside it.
//   - An atom larger than the chords' tolerance is a point piece at its position,
//     carrying its mass; smaller ones may be spread within the tolerance.
//   - With precision.target == 0 the tolerance is the smallest the budget allows (the
//     chord kernel's search). With target > 0 the chords are laid within 0.9·target
//     (in the normalised CDF), the tolerance tightened while the proven distance
//     passes the target; knots are pinned on the exact CDF where it reaches (to
//     2^-24 of the position) the geometric tail levels target·2^k from an eighth of
//     the total down to about 1e-12 of it, near both ends, and between two of them
//     the chords pass within 0.2 % of the tail's probability (the centring below
//     moves a pinned knot within that share), so that a tail stays right in relative
//     terms; the budget is the most pieces allowed, and a budget too small for the
//     target gives the budget's best. With `centred`, away from the tails the chords
//     are laid within 3/4 of that tolerance and their inner knots then moved (within
//     the whole of it) so that each chord's error integrates to about 0, which keeps
//     the integral of the result's error small (see `integrated`) for a few pieces
//     more.
// `added` comes from ProvenDistance against the result's own pieces, so it holds
// whatever the fit did. An empty total gives no pieces and added 0.
ExactlyReduced ReduceExactly(const ExactCdf& cdf, const Precision& precision,
                             std::string_view operation, bool centred = false);

}  // namespace Numeric_PUD::internal
