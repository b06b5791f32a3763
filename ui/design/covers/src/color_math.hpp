#pragma once
// Colour-space helpers shared by the quantisers, the scoring and the scheme (internal).
#include "kestova/covers/material_color.hpp"

namespace kestova::covers::material {

// Math.round of the reference: halves go up.
double js_round(double x);
double lerp(double start, double stop, double amount);
double sanitize_degrees(double degrees);  // into [0, 360)
int delinearized(double linearComponent);  // 0 … 100 → 0 … 255
Argb argb_from_rgb(int r, int g, int b);
double y_from_lstar(double lstar);
double lstar_from_y(double y);
Argb argb_from_lstar(double lstar);

struct Lab {
    double l, a, b;
};
Lab lab_from_argb(Argb argb);
Argb argb_from_lab(const Lab& lab);

} // namespace kestova::covers::material
