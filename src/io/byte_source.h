// Where the bytes of an input come from: a plain file, or gzip/BGZF
// decompressed on the way, without the line logic noticing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns the count, 0 at the end, -1 on error.
    virtual long read(char* destination, size_t capacity) = 0;
    // A description of the last error, for warnings.
    virtual std::string error_text() const = 0;

    // BGZF files can move to a virtual offset of their index.
    virtual bool can_jump() const { return false; }
    virtual bool seek(uint64_t /*virtual_offset*/) { return false; }

    // A source that reads one chromosome alone through an index of its own
    // (BCF with CSI): true when from now on it gives the header, then only
    // that chromosome's records from `start` on (start <= 0: all of them).
    virtual bool restrict_to(const std::string& /*chromosome*/, int64_t /*start*/) { return false; }
};
