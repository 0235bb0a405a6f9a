#pragma once

#include <QByteArray>
#include <cstdint>

namespace imglib {

// The most elements a drawing may hold once every <use> is expanded into
// the copy it draws: about a million, beyond any drawing an editor or a map
// export makes, while a few hundred bytes of nested <use> can stand for
// billions, each of which the renderer draws.
inline constexpr std::uint64_t kSvgElementBudget = std::uint64_t(1) << 20;

// Counts the elements of the SVG document in `bytes` as the renderer would
// draw them, each <use> standing for a copy of the element it refers to
// (and everything in it), before the renderer is given the document:
// kImgLibOutOfMemory beyond kSvgElementBudget, kImgLibUnsupported for
// references that form a loop, kImgLibNoError otherwise (a document that is
// not well-formed is left to the renderer to refuse). Reading stops as soon
// as the budget is spent, so the count's own memory stays bounded whatever
// the document's size.
int checkSvgElementBudget(const QByteArray& bytes);

} // namespace imglib
