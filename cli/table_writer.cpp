/*
 * Lays out rows of UTF-8 cells in columns padded with spaces. Render measures the cells before it
 * writes a line, since padding depends on the widest cell of a column. DisplayWidth counts screen
 * columns instead of bytes, decoding the text with DecodeUtf8 and looking each character up in the
 * range tables.
 */
#include "table_writer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace korvan::rectcalc {
namespace {

// Both ends belong to the range.
struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Wide and full-width characters (East Asian Width W and F), main blocks.
constexpr CodeRange kWideRanges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Combining marks that take no column of their own.
constexpr CodeRange kZeroWidthRanges[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// Scans the whole table if need be, so the order of its entries does not matter.
bool InRanges(std::uint32_t code, const auto& ranges) {
    return std::any_of(std::begin(ranges), std::end(ranges), [code](const CodeRange& range) {
        return code >= range.first && code <= range.last;
    });
}

// Decodes the sequence at text[pos]; returns its length, or 0 if it is not
// a well-formed sequence.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        // 0x80 to 0xBF continue a sequence, 0xC0 and 0xC1 could spell nothing but ASCII, and leads
        // above 0xF4 lie beyond 0x10FFFF.
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        // After a return of 0, code may be unset or half built.
        code = (code << 6) | (byte & 0x3F);
    }
    return length;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint32_t code;
        const std::size_t length = DecodeUtf8(text, pos, code);
        if (length == 0) {
            // A bad byte takes one column and decoding resumes at the very next byte, so a good
            // character behind it is still recognised.
            ++width;
            ++pos;
            continue;
        }
        pos += length;
        if (InRanges(code, kWideRanges)) {
            width += 2;
        } else if (!InRanges(code, kZeroWidthRanges)) {
            width += 1;
        }
    }
    return width;
}

std::string TextTable::Render() const {
    // align_ sets the number of columns: cells beyond it are neither measured nor written, and a
    // shorter row just ends early.
    std::vector<std::size_t> widths(align_.size(), 0);
    for (const auto& row : rows_) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
        }
    }
    std::string out;
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            if (i != 0) {
                line += "  ";
            }
            // Cannot wrap below zero, because widths[i] is the maximum of this same measure over
            // the same cells; both passes must keep using DisplayWidth.
            const std::size_t padding = widths[i] - DisplayWidth(row[i]);
            if (align_[i] == Align::kRight) {
                line.append(padding, ' ');
                line += row[i];
            } else {
                line += row[i];
                line.append(padding, ' ');
            }
        }
        // Drops the padding of a left-aligned last column, along with spaces that end the cell's
        // own text; a row of empty cells becomes an empty line.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace korvan::rectcalc
