// Draws the About box's figure strip, bitmap 130, and writes it as an 8-bit
// BMP with a 256-entry colour table to the path given as the only argument.
//
// The strip is 264 x 50 pixels: 12 frames of 22 x 50 side by side, frame k in
// columns 22k to 22k + 21. Each frame shows a small bronze statuette with
// raised arms on a stone pedestal, turned a further 30 degrees about its
// vertical axis, lit from a fixed light at the upper left front. Behind the
// figure, and so at pixel (0, 0), the strip is black (entry 0); no figure
// pixel is black, so the figure's shape is exactly the non-black pixels.
//
// The figure is a union of rounded solids (spheres, ellipsoids, capsules,
// a rounded cylinder) given by their signed distance; each pixel casts a ray
// straight into the scene and takes the shade of the first surface it meets.
// Run it through tools/make_figure_strip.sh.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrames = 12;
constexpr int kFrameWidth = 22;
constexpr int kHeight = 50;
constexpr int kWidth = kFrames * kFrameWidth;
constexpr int kColourEntries = 256;
constexpr int kShades = 24; // entries per material ramp
constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
Vec operator-(Vec a, Vec b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
Vec operator*(Vec a, double s)
{
    return { a.x * s, a.y * s, a.z * s };
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec a)
{
    return std::sqrt(dot(a, a));
}
Vec normalised(Vec a)
{
    return a * (1.0 / length(a));
}

enum Material { kBronze, kStone };

struct Hit {
    double distance;
    Material material;
};

double sphere(Vec p, Vec centre, double radius)
{
    return length(p - centre) - radius;
}

// A good-enough distance to an ellipsoid: exact on its surface, conservative
// away from it for the mild elongations used here.
double ellipsoid(Vec p, Vec centre, Vec radii)
{
    const Vec q = p - centre;
    const Vec scaled { q.x / radii.x, q.y / radii.y, q.z / radii.z };
    const double smallest = std::min({ radii.x, radii.y, radii.z });
    return (length(scaled) - 1.0) * smallest;
}

double capsule(Vec p, Vec a, Vec b, double radius)
{
    const Vec pa = p - a;
    const Vec ba = b - a;
    const double h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - radius;
}

// A vertical cylinder with rounded edges, its axis on x = z = 0.
double roundedCylinder(Vec p, double bottom, double top, double radius, double rounding)
{
    const double radial = std::sqrt(p.x * p.x + p.z * p.z) - (radius - rounding);
    const double vertical = std::abs(p.y - (bottom + top) / 2) - ((top - bottom) / 2 - rounding);
    const double outside = std::hypot(std::max(radial, 0.0), std::max(vertical, 0.0));
    return outside + std::min(std::max(radial, vertical), 0.0) - rounding;
}

// Both arms, raised in a V; side is -1 for the figure's right, +1 for its left.
double arm(Vec p, double side)
{
    const Vec shoulder { 3.2 * side, 29.0, 0.0 };
    const Vec elbow { 6.0 * side, 34.5, 0.9 };
    const Vec wrist { 7.0 * side, 40.5, 0.6 };
    return std::min({ capsule(p, shoulder, elbow, 1.15), capsule(p, elbow, wrist, 0.95),
        sphere(p, { 7.2 * side, 41.8, 0.6 }, 1.2) });
}

// The statuette in its own frame: y up from the pedestal's foot, the face
// towards +z. Units are pixels.
Hit scene(Vec p)
{
    const double pedestal = roundedCylinder(p, 0.0, 4.5, 5.2, 1.0);
    const double legs = std::min(
        capsule(p, { -1.7, 4.5, 0 }, { -1.2, 16, 0 }, 1.6), capsule(p, { 1.7, 4.5, 0 }, { 1.2, 16, 0 }, 1.6));
    const double body = std::min({ ellipsoid(p, { 0, 17.5, 0 }, { 4.0, 3.4, 2.7 }),
        ellipsoid(p, { 0, 24, 0.1 }, { 3.8, 5.4, 2.5 }), capsule(p, { 0, 28, 0 }, { 0, 31, 0 }, 1.0) });
    const double head = std::min({ sphere(p, { 0, 33.8, 0.2 }, 2.8), sphere(p, { 0, 34.4, -2.1 }, 1.4),
        sphere(p, { 0, 33.2, 2.55 }, 0.55) });
    const double bronze = std::min({ legs, body, head, arm(p, -1), arm(p, 1) });
    return bronze < pedestal ? Hit { bronze, kBronze } : Hit { pedestal, kStone };
}

Vec rotatedY(Vec p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return { c * p.x + s * p.z, p.y, -s * p.x + c * p.z };
}

Vec normalAt(Vec p)
{
    constexpr double e = 0.01;
    const auto d = [](Vec q) { return scene(q).distance; };
    return normalised({ d(p + Vec { e, 0, 0 }) - d(p - Vec { e, 0, 0 }),
        d(p + Vec { 0, e, 0 }) - d(p - Vec { 0, e, 0 }), d(p + Vec { 0, 0, e }) - d(p - Vec { 0, 0, e }) });
}

// The palette entry of one pixel of a frame turned by angle: 0 for the
// background, else the shade of the first surface its ray meets.
std::uint8_t shadePixel(int x, int y, double angle)
{
    constexpr double kNear = 12.0, kFar = -12.0, kSurface = 0.01;
    const Vec light = normalised({ -0.8, 0.45, 0.5 });
    const Vec viewer { 0, 0, 1 };
    const double worldX = x + 0.5 - kFrameWidth / 2.0;
    const double worldY = kHeight - 1 - y + 0.5 - 1.5;
    for (double z = kNear; z > kFar;) {
        const Vec here = rotatedY({ worldX, worldY, z }, -angle);
        const Hit hit = scene(here);
        if (hit.distance < kSurface) {
            const Vec normal = rotatedY(normalAt(here), angle);
            const double diffuse = std::max(0.0, dot(normal, light));
            const Vec half = normalised(light + viewer);
            const double specular = std::pow(std::max(0.0, dot(normal, half)), 24.0);
            const double level = std::clamp(0.1 + 0.8 * diffuse + 0.4 * specular, 0.0, 1.0);
            const int base = hit.material == kBronze ? 1 : 1 + kShades;
            return static_cast<std::uint8_t>(base + std::lround(level * (kShades - 1)));
        }
        z -= std::max(hit.distance, kSurface);
    }
    return 0;
}

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb mix(Rgb dark, Rgb light, double t)
{
    const auto channel
        = [t](int a, int b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * t)); };
    return { channel(dark.r, light.r), channel(dark.g, light.g), channel(dark.b, light.b) };
}

// Entry 0 black; then a bronze ramp and a stone ramp, dark to light, none of
// them black; the unused rest black as well.
std::array<Rgb, kColourEntries> colourTable()
{
    std::array<Rgb, kColourEntries> table {};
    for (int i = 0; i < kShades; ++i) {
        const double t = i / double(kShades - 1);
        table[1 + i] = mix({ 64, 30, 8 }, { 255, 214, 128 }, t);
        table[1 + kShades + i] = mix({ 40, 42, 52 }, { 205, 205, 215 }, t);
    }
    return table;
}

// Rows top to bottom.
std::vector<std::uint8_t> drawStrip()
{
    std::vector<std::uint8_t> pixels(kWidth * kHeight, 0);
    for (int frame = 0; frame < kFrames; ++frame) {
        const double angle = 2 * kPi * frame / kFrames;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                pixels[y * kWidth + frame * kFrameWidth + x] = shadePixel(x, y, angle);
    }
    return pixels;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A bottom-up 8-bit BMP: file header, 40-byte info header, colour table, rows
// (264 bytes each, already a multiple of four).
std::vector<std::uint8_t> encodeBmp(const std::vector<std::uint8_t>& pixels)
{
    constexpr std::uint32_t kHeaders = 14 + 40, kTable = kColourEntries * 4;
    const std::uint32_t size = kHeaders + kTable + kWidth * kHeight;
    std::vector<std::uint8_t> out { 'B', 'M' };
    put32(out, size);
    put32(out, 0);
    put32(out, kHeaders + kTable);
    for (std::uint32_t value : { 40u, std::uint32_t(kWidth), std::uint32_t(kHeight) })
        put32(out, value);
    put16(out, 1);
    put16(out, 8);
    for (std::uint32_t value : { 0u, std::uint32_t(kWidth * kHeight), 2835u, 2835u, 256u, 0u })
        put32(out, value);
    for (const Rgb& c : colourTable())
        out.insert(out.end(), { c.b, c.g, c.r, 0 });
    for (int y = kHeight - 1; y >= 0; --y)
        out.insert(out.end(), pixels.begin() + y * kWidth, pixels.begin() + (y + 1) * kWidth);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = encodeBmp(drawStrip());
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
