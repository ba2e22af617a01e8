// Our RNC method-1 packer: makes the packed files that the library's loader unpacks (in
// place, with the leeway the header gives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rncpack {

enum class Outcome {
    packed, // the image is the packed file
    stored, // packing did not make it shorter: the image is the data unchanged
    failed, // neither works (the data begins with the packed signature and does not pack shorter)
};

// The packed file of the data, even when it is not shorter. False when the data cannot be
// packed: over 2 GB, more than 255 chunks, or a leeway over 255.
bool pack(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

// The file to store: the packed file when it is shorter than the data, else the data.
Outcome pack_image(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
inline Outcome pack_image(const std::vector<uint8_t>& data, std::vector<uint8_t>* out) {
    return pack_image(data.data(), data.size(), out);
}

// Reads the file in and writes its image to out; the outcome, with a message on failure.
Outcome pack_file(const std::string& in, const std::string& out, std::string* message);

} // namespace rncpack
