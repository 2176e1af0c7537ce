// dovak222's writer of dovak.out's numbers and line ends: each number as
// printf's "%d " writes it, into a buffer that a Sink hands it and empties.
// A Sink has three static functions: start(), the buffer; limit(), the most
// the writer may have filled before it writes a number or a line end; and
// flush(end), which empties the buffer up to end and gives back start(). A
// Sink whose buffer holds all that will be written has start() alone.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kit.hpp"

namespace {

// The room a writer needs past the limit: it stores whole words, up to this
// many bytes from where a number starts.
constexpr std::size_t writer_slack = 16;

constexpr std::uint64_t byte_ones = 0x0101010101010101, byte_highs = 0x8080808080808080;

// Stores w at p, its lowest byte first, on machines of either byte order:
// the writer's words are made so.
inline void store_le64(unsigned char *p, std::uint64_t w)
{
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
}

// The bias on each digit byte of the odometer below: a digit plus 0xF6 is
// 0xF6 to 0xFF, so that 9 plus a carry of 1 carries out of its byte, as a
// decimal digit does, and a byte that carried is left at 0, its high bit
// clear.
constexpr std::uint64_t digit_bias = 0xf6;

// The eight decimal digits of x, below 10^8, one to a byte, the most
// significant lowest: two groups of four, then four pairs, then eight
// digits, each step dividing every lane by a multiply and a shift that are
// exact over the lane's range.
std::uint64_t digits8(std::uint32_t x)
{
    std::uint64_t v = x / 10000 | std::uint64_t{x % 10000} << 32;
    std::uint64_t high = (v * 10486) >> 20 & 0x0000007f0000007f;
    v = high | (v - high * 100) << 16;
    high = (v * 103) >> 10 & 0x000f000f000f000f;
    return high | (v - high * 10) << 8;
}

// The digits of each number below 100, last digit lowest, one to a byte,
// from the second byte up: the lowest holds the space after the number.
constexpr auto small_steps = [] {
    std::array<std::uint32_t, 100> t{};
    for (unsigned k = 0; k < 100; ++k)
        t[k] = (k % 10 | (k / 10) << 8) << 8;
    return t;
}();

// Every digit byte biased, and the lowest byte a space biased as the
// digits' '0' is.
constexpr std::uint64_t carry_bias = (byte_ones - 1) * digit_bias | (' ' + digit_bias - '0');

// The powers of 10 from 10^1 to 10^9: tens[k - 1] is the least number of
// more than k digits.
constexpr auto tens = [] {
    std::array<std::uint32_t, 9> t{};
    std::uint32_t v = 1;
    for (auto &x : t)
        x = v *= 10;
    return t;
}();

// The least number of more digits than the odometer below holds.
constexpr std::uint32_t odometer_top = 10000000;

// Writes the digits of x above its seven lowest, one to three of them, for
// x of eight to ten digits.
[[gnu::noinline]] inline unsigned char *put_high(unsigned char *p, std::uint32_t x)
{
    std::uint32_t high = x / odometer_top;
    if (high >= 100)
        *p++ = static_cast<unsigned char>('0' + high / 100);
    if (high >= 10)
        *p++ = static_cast<unsigned char>('0' + high / 10 % 10);
    *p++ = static_cast<unsigned char>('0' + high % 10);
    return p;
}

// The numbers of a round mostly come a little above the one before, so the
// writer keeps the last one's seven lowest digits and the space after them
// as an odometer word: the space lowest, then the digits, last digit first,
// each byte biased by digit_bias. Adding the step to the next number then
// carries from byte to byte as plain addition does, and only the bytes that
// carried need their bias back. The number and its space are one store; the
// digits above those seven, where there are any, are written first by
// put_high. The numbers after a large step are made from scratch.
//
// From 1299 to 1300, a step of 1: the last digit's byte, 9 + 0xF6 = 0xFF,
// takes the 1 and carries out, as does the next, also 0xFF; the carry makes
// the third 2 + 0xF6 + 1 = 0xF9, a 3. The two bytes that carried hold 0 and
// get 0xF6 back, two 0s: 1300.
//
// A writer is copied into a local for a batch, where nothing but inlined
// code touches it, so that the compiler keeps it in registers: no byte
// written through p can alias it there.
template <class Sink> struct number_writer {
    unsigned char *p = Sink::start(); // where the next byte goes
    std::uint32_t last = 0;           // the number written last
    std::uint64_t odo = carry_bias;   // its low digits and space, as above
    std::uint32_t advance = 2;        // how many of those bytes are written
    std::uint32_t longer = 10;        // the least number of more digits, at most odometer_top
    // 8 * (8 - advance), the bits above those bytes: kept rather than worked
    // out for each number, which costs a row of one block dearly.
    std::uint32_t shift = 48;

    static unsigned char *room(unsigned char *at)
    {
        if constexpr (requires { Sink::flush(at); })
            return at > Sink::limit() ? Sink::flush(at) : at;
        else
            return at;
    }

    // Writes x as "%d " would. Each store is a whole word; what it writes
    // past the number is overwritten by what follows.
    void put(std::uint32_t x)
    {
        p = room(p);
        std::uint32_t step = x - last;
        last = x;
        if (step < 100) [[likely]] {
            odo += small_steps[step];
            // The bytes that carried hold the bare digit, high bit clear: the
            // bias goes back on each, which crosses no byte. A carry out of
            // the seventh digit is lost: put_high writes the digits above it
            // from x itself.
            odo += ((~odo & byte_highs) >> 7) * digit_bias;
            if (x >= longer) [[unlikely]] {
                // Once past seven digits, every number lands here until a
                // large step down.
                if (x >= odometer_top)
                    p = put_high(p, x);
                else
                    while (x >= longer) // a step of up to 99 may pass two powers of 10
                        longer = tens[advance++ - 1], shift -= 8;
            }
        } else {
            // Made afresh; the leading zeros are bytes from the low end, and
            // 0 keeps one digit. Above seven digits all seven are written.
            std::uint32_t low = x;
            if (x >= odometer_top) {
                p = put_high(p, x);
                low = x % odometer_top;
            }
            std::uint64_t d = digits8(low);
            odo = (__builtin_bswap64(d) << 8) + carry_bias;
            auto zeros = x >= odometer_top ? 1 : static_cast<std::uint32_t>(std::countr_zero(d | std::uint64_t{1} << 56)) / 8;
            advance = 9 - zeros;
            shift = 8 * (zeros - 1);
            longer = tens[7 - zeros];
        }
        // Each byte less the bias plus '0', none borrowing; the bytes above
        // the number's are shifted out.
        store_le64(p, __builtin_bswap64(odo - byte_ones * (digit_bias - '0')) >> shift);
        p += advance;
    }

    void endl()
    {
        p = room(p);
        std::memcpy(p, kit::eol, sizeof kit::eol - 1);
        p += sizeof kit::eol - 1;
    }
};

} // namespace
