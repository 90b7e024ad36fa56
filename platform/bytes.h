// Little-endian readers and writers for stored records.
//
// ByteReader never reads outside its span: a read that does not fit sets a
// sticky error flag, yields 0 (or zero-filled bytes) and leaves the position
// where it was; every later read fails the same way. Callers read a whole
// record and test Ok() once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0)
    {
    }
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return !failed_; }
    bool Failed() const { return failed_; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }

    uint8_t U8() { return static_cast<uint8_t>(ReadUnsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(ReadUnsigned(2)); }
    uint32_t U32() { return static_cast<uint32_t>(ReadUnsigned(4)); }
    uint64_t U64() { return ReadUnsigned(8); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }

    // Copies n bytes; on failure the destination is zero-filled.
    bool Bytes(void* out, size_t n)
    {
        if (!Take(n)) {
            if (out && n)
                std::memset(out, 0, n);
            return false;
        }
        if (n && out)
            std::memcpy(out, data_ + pos_ - n, n);
        return true;
    }
    // The next n bytes in place (empty on failure).
    std::span<const uint8_t> View(size_t n)
    {
        if (!Take(n))
            return {};
        return {data_ + pos_ - n, n};
    }
    // A fixed-size text field: n bytes, cut at the first zero byte.
    std::string FixedString(size_t n)
    {
        std::span<const uint8_t> raw = View(n);
        size_t len = 0;
        while (len < raw.size() && raw[len] != 0)
            ++len;
        return std::string(reinterpret_cast<const char*>(raw.data()), len);
    }
    bool Skip(size_t n) { return Take(n); }
    // Moves to an absolute position (at most the size).
    bool Seek(size_t pos)
    {
        if (failed_ || pos > size_) {
            failed_ = true;
            return false;
        }
        pos_ = pos;
        return true;
    }

private:
    bool Take(size_t n)
    {
        if (failed_ || n > size_ - pos_) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    uint64_t ReadUnsigned(size_t n)
    {
        if (!Take(n))
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(data_[pos_ - n + i]) << (8 * i);
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { WriteUnsigned(v, 2); }
    void U32(uint32_t v) { WriteUnsigned(v, 4); }
    void U64(uint64_t v) { WriteUnsigned(v, 8); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
    void Bytes(const void* data, size_t n)
    {
        if (n)
            out_.insert(out_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    // A fixed-size text field: the text cut to n bytes, padded with zeros.
    void FixedString(const std::string& s, size_t n)
    {
        const size_t len = s.size() < n ? s.size() : n;
        Bytes(s.data(), len);
        Zeros(n - len);
    }
    // Overwrites 4 bytes written earlier (a size or offset known only
    // later); false when they lie outside what was written.
    bool PatchU32(size_t offset, uint32_t v)
    {
        if (offset > out_.size() || out_.size() - offset < 4)
            return false;
        for (size_t i = 0; i < 4; ++i)
            out_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    size_t Size() const { return out_.size(); }

private:
    void WriteUnsigned(uint64_t v, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t>& out_;
};
