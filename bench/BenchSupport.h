#pragma once

// Helpers the benchmark programs share: the process's own memory figures and
// the generated photograph-like content they decode.

#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status ("VmRSS:", "VmHWM:", ...), in bytes; 0 when
// the field is missing.
inline double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) * 1024.0;
    return 0;
}

// Gradients with grain, drawn from `random`, which the caller may go on
// drawing from for shapes of its own: content that compresses like a
// photograph.
inline QImage gradientWithGrain(int width, int height, QRandomGenerator& random)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.generate() & 15u) - 8;
            row[x] = qRgb(std::clamp(x * 200 / width + 30 + grain, 0, 255),
                std::clamp(y * 180 / height + 40 + grain, 0, 255),
                std::clamp(160 - x * 60 / width + grain, 0, 255));
        }
    }
    return image;
}

} // namespace bench
