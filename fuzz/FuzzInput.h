// Reads fields from the front of a fuzz input, little-endian, in the order of
// the seed files' layouts (corpus/make-seeds.py); an exhausted input reads as
// zeros, so every input is some valid set of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class T>
  T Take() {
    std::uint8_t bytes[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && at_ < size_; ++i) bytes[i] = data_[at_++];
    T value;
    std::memcpy(&value, bytes, sizeof(T));  // the fuzzers run on little-endian machines
    return value;
  }
  // Up to `limit` bytes, or what is left.
  std::string TakeText(std::size_t limit) {
    const std::size_t n = Remaining() < limit ? Remaining() : limit;
    std::string text(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return text;
  }
  std::size_t Remaining() const { return size_ - at_; }
  const std::uint8_t* Rest() const { return data_ + at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
