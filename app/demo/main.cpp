// lumaro-demo <folder>: fills a folder with a small demo show of our own
// generated pictures and a distribution file "lumaro.dst" that names them, so
// that a first start of the program in that folder plays something.
//
// The pictures are photograph-like scenes of different shapes and sizes: a
// landscape and a portrait larger than a 1920 x 1080 screen, a panorama wider
// than it, a tall picture taller than it and one smaller than it, as JPEG and
// PNG. Every file is written whole or not at all (QSaveFile).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

namespace {

// Smooth value noise in [0, 1]: a lattice of random values, interpolated.
class ValueNoise {
public:
    explicit ValueNoise(unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (float& value : lattice_) {
            value = unit(random);
        }
    }

    // Several octaves, each half as strong and twice as fine as the last.
    float fractal(float x, float y, int octaves) const
    {
        float sum = 0, weight = 0.5f, total = 0;
        for (int octave = 0; octave < octaves; ++octave) {
            sum += weight * at(x, y);
            total += weight;
            x *= 2.03f;
            y *= 2.03f;
            weight *= 0.5f;
        }
        return sum / total;
    }

private:
    static constexpr int kSide = 256;

    float at(float x, float y) const
    {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = smooth(x - static_cast<float>(x0)), fy = smooth(y - static_cast<float>(y0));
        const float top = mix(cell(x0, y0), cell(x0 + 1, y0), fx);
        const float bottom = mix(cell(x0, y0 + 1), cell(x0 + 1, y0 + 1), fx);
        return mix(top, bottom, fy);
    }
    float cell(int x, int y) const { return lattice_[(y & (kSide - 1)) * kSide + (x & (kSide - 1))]; }
    static float smooth(float t) { return t * t * (3 - 2 * t); }
    static float mix(float a, float b, float t) { return a + (b - a) * t; }

    float lattice_[kSide * kSide];
};

struct Colour {
    float r, g, b;
};

Colour blend(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

QRgb toRgb(Colour c)
{
    auto channel = [](float v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// A picture made pixel by pixel from a function of its coordinates (0 to 1).
QImage paintScene(int width, int height, const std::function<Colour(float, float)>& scene)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = toRgb(scene((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                (static_cast<float>(y) + 0.5f) / static_cast<float>(height)));
        }
    }
    return image;
}

// Sunset over the sea: a warm sky, the sun near the horizon, rippled water.
QImage sunsetSea(int width, int height)
{
    const ValueNoise noise(11);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float horizon = 0.58f;
    return paintScene(width, height, [&](float u, float v) {
        const float dx = (u - 0.62f) * aspect, dy = v - 0.5f;
        const float sun = std::exp(-(dx * dx + dy * dy) * 60.0f);
        if (v < horizon) {
            Colour sky = blend({ 40, 50, 120 }, { 250, 150, 70 }, v / horizon);
            const float cloud = noise.fractal(u * 6 * aspect, v * 14, 5);
            sky = blend(sky, { 255, 200, 170 }, (cloud - 0.55f) * 2.5f);
            return blend(sky, { 255, 240, 200 }, sun * 1.5f);
        }
        const float depth = (v - horizon) / (1 - horizon);
        const float ripple = noise.fractal(u * 40 * aspect, v * 300, 3);
        Colour sea = blend({ 200, 110, 70 }, { 20, 30, 70 }, depth);
        const float glitter = std::exp(-std::pow((u - 0.62f) * aspect * 6, 2.0f)) * (1 - depth);
        return blend(sea, { 255, 210, 150 }, glitter * ripple * 1.6f);
    });
}

// Green hills under a blue sky with a few clouds.
QImage hills(int width, int height, unsigned seed)
{
    const ValueNoise noise(seed);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return paintScene(width, height, [&](float u, float v) {
        const float ridgeFar = 0.45f + 0.12f * noise.fractal(u * 3 * aspect, 1.5f, 4);
        const float ridgeNear = 0.62f + 0.15f * noise.fractal(u * 2 * aspect, 7.5f, 4);
        const float grain = noise.fractal(u * 80 * aspect, v * 80, 2);
        if (v > ridgeNear) {
            return blend({ 70, 140, 40 }, { 30, 80, 20 }, (v - ridgeNear) * 3 + grain * 0.3f);
        }
        if (v > ridgeFar) {
            return blend({ 110, 150, 140 }, { 60, 110, 80 }, (v - ridgeFar) * 4 + grain * 0.2f);
        }
        Colour sky = blend({ 60, 110, 200 }, { 180, 210, 240 }, v / ridgeFar);
        const float cloud = noise.fractal(u * 4 * aspect, v * 8, 6);
        return blend(sky, { 250, 250, 250 }, (cloud - 0.5f) * 3);
    });
}

// A close-up of weathered stone: layered noise in warm greys.
QImage stone(int width, int height)
{
    const ValueNoise noise(23);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return paintScene(width, height, [&](float u, float v) {
        const float base = noise.fractal(u * 8 * aspect, v * 8, 6);
        const float vein = std::abs(std::sin((u * aspect + base * 1.5f) * 18));
        Colour c = blend({ 90, 80, 70 }, { 200, 190, 175 }, base);
        return blend(c, { 60, 50, 45 }, (0.15f - vein) * 5);
    });
}

// A tall waterfall: a pale stream falling between dark rock walls into mist.
QImage waterfall(int width, int height)
{
    const ValueNoise noise(37);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return paintScene(width, height, [&](float u, float v) {
        const float rock = noise.fractal(u * 10 * aspect, v * 10, 5);
        const float edge = 0.18f + 0.06f * noise.fractal(3.0f, v * 6, 3);
        const float distance = std::abs(u - 0.5f);
        if (distance < edge) {
            const float streak = noise.fractal(u * 60 * aspect, v * 4, 3);
            return blend({ 170, 200, 215 }, { 245, 250, 255 }, streak + v * 0.3f);
        }
        Colour wall = blend({ 40, 45, 40 }, { 110, 105, 90 }, rock);
        wall = blend(wall, { 60, 100, 50 }, (noise.fractal(u * 30, v * 30, 2) - 0.6f) * 3);
        return blend(wall, { 230, 235, 240 }, (v - 0.8f) * 4 * (1 - distance));
    });
}

struct DemoPicture {
    const char* name;
    const char* format;
    int width, height;
    std::function<QImage(int, int)> make;
};

bool writeWhole(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        std::fprintf(stderr, "lumaro-demo: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writePicture(const QDir& folder, const DemoPicture& picture)
{
    const QImage image = picture.make(picture.width, picture.height);
    return writeWhole(folder.filePath(picture.name), [&](QIODevice& device) {
        QImageWriter writer(&device, picture.format);
        writer.setQuality(88);
        return writer.write(image);
    });
}

bool writeShow(const QDir& folder, const std::vector<DemoPicture>& pictures)
{
    QByteArray text = "[Settings]\nname=the Lumaro demo\ndelay=3\nloop=1\ndisplay name=1\n\n[ImageFiles]\n";
    for (const DemoPicture& picture : pictures) {
        text += QByteArray(picture.name) + '\n';
    }
    return writeWhole(
        folder.filePath("lumaro.dst"), [&](QIODevice& device) { return device.write(text) == text.size(); });
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing is shown: the pictures are drawn on QImage, so no display is
    // needed, and a build over SSH or in a container can make the demo too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumaro-demo <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "lumaro-demo: cannot make %s\n", argv[1]);
        return 1;
    }
    const std::vector<DemoPicture> pictures = {
        { "sunset.jpg", "jpeg", 2560, 1440, sunsetSea },
        { "hills.png", "png", 1280, 800, [](int w, int h) { return hills(w, h, 5); } },
        { "waterfall.jpg", "jpeg", 1000, 1600, waterfall },
        { "panorama.jpg", "jpeg", 3600, 900, [](int w, int h) { return hills(w, h, 17); } },
        { "stone.png", "png", 2000, 2400, stone },
    };
    bool ok = true;
    for (const DemoPicture& picture : pictures) {
        ok = writePicture(folder, picture) && ok;
    }
    return ok && writeShow(folder, pictures) ? 0 : 1;
}
