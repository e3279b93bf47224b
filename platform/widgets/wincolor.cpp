/*
 * Converts between colour numbers with red in the low byte and QColor, leaving out alpha.
 */
#include "platform/widgets/wincolor.h"

QColor WinColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t WinColorValue(const QColor &color)
{
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}
