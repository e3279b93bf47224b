// Colours as the drive program's settings and tables give them: a Windows
// colour value with red in the low byte ($0000FF is red, $FF0000 blue). The
// one place where such values become Qt colours.
#pragma once

#include <QColor>

#include <cstdint>

inline QColor WinColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
// The Windows colour value of a Qt colour (alpha dropped).
inline std::uint32_t WinColorValue(const QColor &color)
{
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}

// Colours of the Windows palette that the windows name.
namespace wincolor {
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Lime = 0x00FF00;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Yellow = 0x00FFFF;
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Gray = 0x808080;
} // namespace wincolor
