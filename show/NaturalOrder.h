#pragma once

#include <string_view>

// The order people sort picture names in: runs of digits compare as numbers
// (IMG_2 before IMG_10), letters without regard to ASCII case, every other
// byte by its value. Names equal by those rules fall back on their bytes, so
// the order is total and a sort is the same on every run.
bool naturalLess(std::string_view a, std::string_view b);
