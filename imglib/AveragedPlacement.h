#pragma once

#include <memory>

#include "imglib/ExifOrientation.h"
#include "imglib/FitBox.h"
#include "imglib/RowPlacement.h"
#include "imglib/RowTransform.h"

struct PackedDib;

namespace imglib {

// Smooth reduction on (SetImgLibSmoothReduction) or off, the default.
// Process-wide; pictures begun afterwards follow it.
void setSmoothReduction(bool on);
bool smoothReduction();

// The placement of a 32-bit picture reduced by area averaging (AreaReducer)
// into `dib`, which is made for the fitted upright size, smaller than the
// picture: every stored row is taken whole and reduced as it comes, in its
// stored orientation, into a buffer of the reduced size; finish() converts
// that buffer's colours with `colour` (borrowed; null for none; the sink's
// colour step, which then leaves the rows alone) and writes it into the
// block turned upright. Rows handed out of order, and interlaced rows
// (placeSparse), wait whole until their turn, at most the picture's own
// size; a row never handed is black. Memory besides: a row of the picture
// and the reduced picture once.
class AveragedPlacement : public RowPlacement {
public:
    AveragedPlacement(PackedDib* dib, PixelSize stored, Orientation orientation);
    ~AveragedPlacement() override;

    void setColourTransform(RowTransform* colour) { colour_ = colour; }

    bool wantsRow(std::int64_t y) const override { return y >= 0 && y < stored_.height; }
    const std::vector<std::uint32_t>& columns() const override { return everyColumn_; }
    std::uint8_t* rowDestination(std::int64_t y) override;
    void rowPlaced(std::int64_t y) override;
    void placeSparse(std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count,
        const std::uint8_t* pixels) override;
    void finish() override;

private:
    class Reduction;

    std::vector<std::uint8_t>& waitingRow(std::int64_t y);
    void feedWaiting();
    void writeBlock();

    PackedDib* dib_;
    PixelSize stored_;
    Orientation orientation_;
    RowTransform* colour_ = nullptr;
    std::unique_ptr<Reduction> reduction_;
    const std::vector<std::uint32_t> everyColumn_;
    std::vector<std::uint8_t> line_; // the next row in order, handed straight on
    std::vector<std::vector<std::uint8_t>> waiting_; // rows ahead of their turn, by stored row
    std::vector<bool> ready_; // waiting row complete (placed, not sparse)
    std::vector<bool> sparse_; // waiting row written in pieces: complete only at finish()
    std::int64_t next_ = 0;
};

} // namespace imglib
