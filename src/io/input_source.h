// gzip and BGZF input through htslib, and the index look-up that lets a
// reader jump to one chromosome of an indexed BGZF file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_source.h"

// What an input is expected to hold: VCF (BCF is read as the VCF text it
// stands for), or other text (FASTA, BED, population files).
enum class InputKind { Vcf, Text };

// Opens `path` ("-": standard input) and picks the source by the first
// bytes: BCF is read through htslib, gzip (BGZF included) is decompressed
// (BGZF from a regular file by `threads` helper threads, as threads= asks),
// anything else is read as it is. Content that is not text is refused when
// first read ("not a VCF", or "not text"). nullptr (and a reason) when the
// file cannot be opened.
std::unique_ptr<ByteSource> open_input_source(const std::string& path, int threads, InputKind kind,
                                              std::string& reason);

// Where to start reading one chromosome of an indexed BGZF file. An index
// places a record from the end of the record before it (the lines between,
// header lines, empty lines or lines it could not read, belong to it), so
// reading from `offset` up to the first record of another chromosome gives
// every record of the chromosome from the window's start on and what lies
// among them.
struct IndexedRange {
    enum class Begin {
        AfterHeader,  // the chromosome comes first: go on after the header
        Seek,         // jump to `offset`
    };
    Begin begin = Begin::Seek;
    uint64_t offset = 0;  // BGZF virtual offset (Seek)
    std::string index_path;
};

// The range for `chromosome` from `start` on (start <= 0: the whole
// chromosome), from PATH.tbi or PATH.csi. Nothing when there is no usable
// index (none, unreadable, older than the file, not laid out for VCF, or
// knowing no record of the chromosome): the reader then scans.
std::optional<IndexedRange> find_indexed_range(const std::string& path, const std::string& chromosome, int64_t start);

// PATH.csi when it is the index a jump would take (no PATH.tbi, not older
// than the file) and its bins are set aside (index_shape_usable); else "".
std::string index_set_aside(const std::string& path);

// The chromosomes an index beside `path` (.tbi or .csi, not older than the
// file) knows, in its order, at most six; none without a usable index.
std::vector<std::string> indexed_chromosomes(const std::string& path);
