// Internal: just enough of an unsigned big integer for exact decimal <-> binary
// conversion (numtext.cpp) and for the constants of our sine and cosine (trig.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calc::detail {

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

    // The bits [from, from + count) as an integer (count <= 128), and whether any bit
    // below `from` is set.
    unsigned __int128 bitsFrom(std::size_t from, std::size_t count, bool& lowerBitsSet) const
    {
        unsigned __int128 out = 0;
        for (std::size_t k = count; k-- > 0;) {
            const std::size_t bit = from + k;
            const std::size_t w = bit / 32;
            out = (out << 1) | (w < words_.size() ? (words_[w] >> (bit % 32)) & 1U : 0U);
        }
        lowerBitsSet = false;
        for (std::size_t w = 0; w < from / 32 && w < words_.size(); ++w)
            lowerBitsSet = lowerBitsSet || words_[w] != 0;
        if (from % 32 != 0 && from / 32 < words_.size())
            lowerBitsSet = lowerBitsSet || (words_[from / 32] & ((1U << (from % 32)) - 1)) != 0;
        return out;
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
                out |= static_cast<std::uint64_t>((static_cast<unsigned __int128>(words_[w]) << (32 * k)) >> (from % 32));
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

}  // namespace calc::detail
