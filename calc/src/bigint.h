// Internal: the wide unsigned integers of calc. BigUint, just enough of an
// arbitrary-precision one for exact decimal <-> binary conversion (numtext.cpp) and
// for the constants of our sine and cosine (trig.cpp); U256, the fixed-point numbers
// those sines and cosines are summed in; and rounding either to a binary format.
#pragma once

#include "rounding.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace calc::detail {

// The top kRoundingBits bits of the little-endian words (not all zero), the bit
// position they start at, and whether any bit below them is set: what roundTo needs
// to round the whole integer once.
struct TopBits {
    u128 mag;
    int from;
    bool sticky;
};

template <class Word>
TopBits topBits(std::span<const Word> words)
{
    constexpr int kWordBits = std::numeric_limits<Word>::digits;
    std::size_t top = words.size();
    while (top > 0 && words[top - 1] == 0)
        --top;
    if (top == 0)
        return {0, 0, false};
    const int width = static_cast<int>(kWordBits * (top - 1)) + std::bit_width(words[top - 1]);
    const int from = width > kRoundingBits ? width - kRoundingBits : 0;
    const auto bitAt = [&](int bit) -> unsigned {
        const auto w = static_cast<std::size_t>(bit / kWordBits);
        return w < words.size() ? static_cast<unsigned>((words[w] >> (bit % kWordBits)) & 1U) : 0U;
    };
    u128 mag = 0;
    for (int bit = from + kRoundingBits - 1; bit >= from; --bit)
        mag = (mag << 1) | bitAt(bit);
    bool sticky = false;
    const auto fullWords = static_cast<std::size_t>(from / kWordBits);
    for (std::size_t w = 0; w < fullWords && !sticky; ++w)
        sticky = words[w] != 0;
    if (!sticky && from % kWordBits != 0)
        sticky = (words[fullWords] & ((Word{1} << (from % kWordBits)) - 1)) != 0;
    return {mag, from, sticky};
}

// The integer in `words` times 2^exp, rounded once to `precision` bits (roundTo).
template <class Word>
Rounded roundWords(std::span<const Word> words, int exp, int precision, int minExp, int maxExp)
{
    const TopBits t = topBits(words);
    return roundTo(t.mag, exp + t.from, t.sticky, precision, minExp, maxExp);
}

// Little-endian 32-bit words, no leading zero words.
class BigUint {
public:
    explicit BigUint(std::uint64_t v = 0)
    {
        while (v != 0) {
            words_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }

    bool isZero() const { return words_.empty(); }

    // this = this * m + add
    void mulAdd(std::uint32_t m, std::uint32_t add = 0)
    {
        std::uint64_t carry = add;
        for (auto& w : words_) {
            const std::uint64_t t = static_cast<std::uint64_t>(w) * m + carry;
            w = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            words_.push_back(static_cast<std::uint32_t>(carry));
        else
            trim();  // m = 0 zeroes every word
    }

    void mulPow5(long count)
    {
        constexpr std::uint32_t k5pow13 = 1220703125;  // 5^13 < 2^32
        for (; count >= 13; count -= 13)
            mulAdd(k5pow13);
        std::uint32_t rest = 1;
        for (; count > 0; --count)
            rest *= 5;
        mulAdd(rest);
    }

    // this = this / d, returning the remainder.
    std::uint32_t divSmall(std::uint32_t d)
    {
        std::uint64_t rem = 0;
        for (std::size_t i = words_.size(); i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | words_[i];
            words_[i] = static_cast<std::uint32_t>(cur / d);
            rem = cur % d;
        }
        trim();
        return static_cast<std::uint32_t>(rem);
    }

    void shiftLeft(std::size_t bits)
    {
        if (isZero() || bits == 0)
            return;
        const std::size_t wordShift = bits / 32;
        const unsigned bitShift = static_cast<unsigned>(bits % 32);
        words_.insert(words_.begin(), wordShift, 0);
        if (bitShift != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = wordShift; i < words_.size(); ++i) {
                const std::uint32_t w = words_[i];
                words_[i] = (w << bitShift) | carry;
                carry = w >> (32 - bitShift);
            }
            if (carry != 0)
                words_.push_back(carry);
        }
    }

    void shiftRightOne()
    {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] = (words_[i] >> 1) | (i + 1 < words_.size() ? words_[i + 1] << 31 : 0);
        trim();
    }

    std::size_t bitWidth() const
    {
        if (isZero())
            return 0;
        std::uint32_t top = words_.back();
        std::size_t n = 32 * (words_.size() - 1);
        while (top != 0) {
            ++n;
            top >>= 1;
        }
        return n;
    }

    // this * 2^exp rounded once to `precision` bits.
    Rounded rounded(int exp, int precision, int minExp, int maxExp) const
    {
        return roundWords(std::span<const std::uint32_t>(words_), exp, precision, minExp, maxExp);
    }

    friend bool operator>=(const BigUint& a, const BigUint& b)
    {
        if (a.words_.size() != b.words_.size())
            return a.words_.size() > b.words_.size();
        for (std::size_t i = a.words_.size(); i-- > 0;)
            if (a.words_[i] != b.words_[i])
                return a.words_[i] > b.words_[i];
        return true;
    }

    // this += b
    void add(const BigUint& b)
    {
        if (words_.size() < b.words_.size())
            words_.resize(b.words_.size(), 0);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            carry += static_cast<std::uint64_t>(words_[i]) + (i < b.words_.size() ? b.words_[i] : 0);
            words_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0)
            words_.push_back(static_cast<std::uint32_t>(carry));
    }

    // The 64 bits [from, from + 64).
    std::uint64_t bits64(std::size_t from) const
    {
        std::uint64_t out = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t w = from / 32 + k;
            if (w < words_.size())
                out |= static_cast<std::uint64_t>((static_cast<u128>(words_[w]) << (32 * k)) >> (from % 32));
        }
        return out;
    }

    // this -= b, for this >= b.
    void subtract(const BigUint& b)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(words_[i]) - borrow -
                             (i < b.words_.size() ? static_cast<std::int64_t>(b.words_[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            words_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        trim();
    }

    // Decimal digits, most significant first ("0" for zero).
    std::string decimal() const
    {
        if (isZero())
            return "0";
        BigUint v = *this;
        std::vector<std::uint32_t> chunks;  // base 10^9, least significant first
        while (!v.isZero())
            chunks.push_back(v.divSmall(1000000000));
        std::string out = std::to_string(chunks.back());
        for (std::size_t i = chunks.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(chunks[i]);
            out.append(9 - part.size(), '0');
            out += part;
        }
        return out;
    }

private:
    std::vector<std::uint32_t> words_;

    void trim()
    {
        while (!words_.empty() && words_.back() == 0)
            words_.pop_back();
    }
};

// Fixed point in [0, 1): the value is the integer / 2^256, little-endian 64-bit words.
using U256 = std::array<std::uint64_t, 4>;

inline bool isZero(const U256& a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

// The high 256 bits of a * b: the fixed-point product.
inline U256 mulHigh(const U256& a, const U256& b)
{
    std::array<std::uint64_t, 8> p{};
    for (std::size_t i = 0; i < 4; ++i) {
        u128 carry = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            carry += static_cast<u128>(a[i]) * b[j] + p[i + j];
            p[i + j] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        p[i + 4] = static_cast<std::uint64_t>(carry);
    }
    return {p[4], p[5], p[6], p[7]};
}

// a / d, truncated.
inline U256 divSmall(U256 a, std::uint64_t d)
{
    u128 rem = 0;
    for (std::size_t i = 4; i-- > 0;) {
        const u128 cur = (rem << 64) | a[i];
        a[i] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    return a;
}

// a + b and a - b, modulo 2^256.
inline U256 add(U256 a, const U256& b)
{
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        carry += static_cast<u128>(a[i]) + b[i];
        a[i] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    return a;
}

inline U256 sub(U256 a, const U256& b)
{
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 t = static_cast<u128>(a[i]) - b[i] - borrow;
        a[i] = static_cast<std::uint64_t>(t);
        borrow = static_cast<std::uint64_t>(t >> 64) != 0 ? 1 : 0;
    }
    return a;
}

// 1 - a, that is 2^256 - a (modulo 2^256).
inline U256 oneMinus(const U256& a) { return sub(U256{}, a); }

}  // namespace calc::detail
