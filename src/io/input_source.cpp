#include "io/input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io/region_window.h"
#include "run/settings.h"
#include "text/fields.h"

namespace {

// htslib prints its own diagnostics to stderr; ours go through warnings.
void silence_htslib() {
    static const bool silenced = (hts_set_log_level(HTS_LOG_OFF), true);
    (void)silenced;
}

// Text holds no NUL byte, and few other control bytes (but tab, line feed,
// vertical tab, form feed and carriage return): other compressors' output
// holds both early on, about one byte in ten. A VCF may carry a stray one
// (an escape in a description, a DEL in a name) and is still read.
bool looks_like_text(const char* data, size_t size) {
    size_t control = 0;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0) return false;
        if ((c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7f) ++control;
    }
    return control * 32 <= size;
}

// "-" is standard input.
hFILE* open_file(const std::string& path, std::string& reason) {
    int fd = path == "-" ? ::fcntl(0, F_DUPFD_CLOEXEC, 3) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    hFILE* file = hdopen(fd, "r");
    if (!file) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

class PlainSource : public ByteSource {
public:
    PlainSource(hFILE* file, const char* not_text) : file_(file), not_text_(not_text) {}
    ~PlainSource() override { hclose_abruptly(file_); }

    long read(char* destination, size_t capacity) override {
        ssize_t count = hread(file_, destination, capacity);
        if (count < 0) {
            error_ = std::strerror(errno ? errno : EIO);
            return -1;
        }
        if (not_text_ && count > 0) {
            const char* reason = not_text_;
            not_text_ = nullptr;
            if (!looks_like_text(destination, static_cast<size_t>(count))) {
                error_ = reason;
                return -1;
            }
        }
        return static_cast<long>(count);
    }
    std::string error_text() const override { return error_; }
    uint64_t position() const override {
        const off_t at = htell(file_);
        return at > 0 ? static_cast<uint64_t>(at) : 0;
    }

private:
    hFILE* file_;
    const char* not_text_;  // until the first bytes are seen: the error if they are not text
    std::string error_;
};

// gzip or BGZF through htslib. Reads never cross a BGZF block, so a fault
// loses nothing that came before it. BGZF from a regular file is
// decompressed by `threads` helper threads; when that fails the rest is
// read again on one thread from the last good offset, which finds the fault
// exactly where a single-threaded read would.
class CompressedSource : public ByteSource {
public:
    CompressedSource(std::string path, BGZF* file) : path_(std::move(path)), file_(file) {}
    ~CompressedSource() override {
        if (file_) bgzf_close(file_);
    }

    // Checks the file's end and starts the helper threads. `not_text`: the
    // error when the first bytes are not text.
    void prepare(bool regular_file, int threads, const char* not_text) {
        not_text_ = not_text;
        bgzf_ = bgzf_compression(file_) == bgzf;
        regular_ = regular_file;
        if (!bgzf_ || !regular_file) return;
        // A missing end-of-file block means the file was cut at a block edge.
        // Read such a file on one thread so that the fault is found in order.
        missing_end_block_ = bgzf_check_EOF(file_) == 0;
        if (missing_end_block_) return;
        threaded_ = bgzf_mt(file_, static_cast<int>(pool_worker_count(threads)), 256) == 0;
    }

    long read(char* destination, size_t capacity) override {
        if (failed_) return -1;
        size_t filled = 0;
        while (filled < capacity) {
            long count = read_within_block(destination + filled, capacity - filled);
            if (count < 0) {
                failed_ = true;
                // Hand over what came before the fault first.
                return filled > 0 ? static_cast<long>(filled) : -1;
            }
            if (count == 0) break;
            filled += static_cast<size_t>(count);
        }
        if (not_text_ && filled > 0) {
            const char* reason = not_text_;
            not_text_ = nullptr;
            if (!looks_like_text(destination, filled)) {
                error_ = reason;
                failed_ = true;
                return -1;
            }
        }
        return static_cast<long>(filled);
    }

    std::string error_text() const override { return error_; }
    // The compressed offset of the block being read (a gzip file that is not
    // BGZF tells none).
    uint64_t position() const override { return bgzf_ ? static_cast<uint64_t>(bgzf_tell(file_)) >> 16 : 0; }

    // Jumps need a BGZF file that seeks and whose end is intact (a cut file
    // is scanned, so that its fault is reported as the scan reports it).
    bool can_jump() const override { return bgzf_ && regular_ && !missing_end_block_; }

    // A seek also clears a fault, so that a reader can scan after a jump
    // that an unfitting index sent astray.
    bool seek(uint64_t virtual_offset) override {
        if (!bgzf_) return false;
        failed_ = false;
        error_.clear();
        file_->errcode = 0;
        if (bgzf_seek(file_, static_cast<int64_t>(virtual_offset), SEEK_SET) < 0) {
            if (!retry_single_threaded(virtual_offset)) {
                error_ = "corrupt";
                return false;
            }
        }
        good_offset_ = virtual_offset;
        return true;
    }

private:
    long read_within_block(char* destination, size_t capacity) {
        for (;;) {
            int available = file_->block_length - file_->block_offset;
            // One byte loads the next block; the rest of it comes in the next call.
            size_t wanted = available > 0 ? std::min<size_t>(capacity, static_cast<size_t>(available)) : 1;
            errno = 0;
            ssize_t count = bgzf_read(file_, destination, wanted);
            int error = errno;
            if (count > 0) {
                if (bgzf_) good_offset_ = static_cast<uint64_t>(bgzf_tell(file_));
                return static_cast<long>(count);
            }
            if (count == 0 && file_->errcode == 0) {
                if (missing_end_block_) {
                    error_ = "truncated";  // no end-of-file block
                    return -1;
                }
                return 0;
            }
            int fault = file_->errcode;
            if (threaded_ && retry_single_threaded(good_offset_)) continue;
            describe_fault(fault, error);
            return -1;
        }
    }

    bool retry_single_threaded(uint64_t virtual_offset) {
        if (!threaded_) return false;
        threaded_ = false;
        std::string reason;
        hFILE* raw = open_file(path_, reason);
        if (!raw) return false;
        BGZF* fresh = bgzf_hopen(raw, "r");
        if (!fresh) {
            hclose_abruptly(raw);
            return false;
        }
        if (bgzf_seek(fresh, static_cast<int64_t>(virtual_offset), SEEK_SET) < 0) {
            bgzf_close(fresh);
            return false;
        }
        bgzf_close(file_);
        file_ = fresh;
        return true;
    }

    // Short texts: the warning line that shows them is cut at the console width.
    void describe_fault(int fault, int error) {
        if (fault & BGZF_ERR_CRC) error_ = "bad checksum";
        else if ((fault & BGZF_ERR_IO) && error != 0) error_ = std::strerror(error);
        else if (fault & BGZF_ERR_IO) error_ = "truncated";
        else error_ = "corrupt";
    }

    std::string path_;
    BGZF* file_;
    const char* not_text_ = nullptr;
    bool bgzf_ = false;
    bool regular_ = false;
    bool threaded_ = false;
    bool missing_end_block_ = false;
    bool failed_ = false;
    uint64_t good_offset_ = 0;
    std::string error_;
};

// A CSI index's bins: the smallest bin's bits and the levels above it
// (those of a tabix index when the file is none, or cannot be read).
struct IndexShape {
    int32_t min_shift = 14;
    int32_t depth = 5;
};

IndexShape index_shape(const std::string& index_path) {
    IndexShape shape;
    BGZF* file = bgzf_open(index_path.c_str(), "r");
    if (!file) return shape;
    char head[12];
    const bool csi = bgzf_read(file, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                     std::memcmp(head, "CSI\1", 4) == 0;
    bgzf_close(file);
    if (!csi) return shape;
    std::memcpy(&shape.min_shift, head + 4, 4);
    std::memcpy(&shape.depth, head + 8, 4);
    return shape;
}

// The first position past an index's reach: 2^29 for a tabix index; for a
// CSI index, from the bits of its smallest bin and its levels. A query from
// beyond it never returns (htslib spins on it), and no record lies there:
// the file could not have been indexed.
int64_t index_reach(const std::string& index_path) {
    const IndexShape shape = index_shape(index_path);
    const int64_t bits = static_cast<int64_t>(shape.min_shift) + 3 * static_cast<int64_t>(shape.depth);
    return bits > 0 && bits < 63 ? int64_t{1} << bits : int64_t{1} << 29;
}

// Bins below 2^4 bp (a damaged header) make htslib's queries loop forever,
// and more than 8 levels (a damaged header, or bins far too small for the
// chromosomes: -m 4 on a human genome) make each query take minutes: such
// an index is set aside and the file read whole.
bool index_shape_usable(const std::string& index_path) {
    const IndexShape shape = index_shape(index_path);
    return shape.min_shift >= 4 && shape.min_shift <= 31 && shape.depth >= 1 && shape.depth <= 8;
}

// A query's first position (0-based) for a window from `start` (1-based):
// within the index's reach, since the window tests POS again.
hts_pos_t query_begin(int64_t start, const std::string& index_path) {
    return static_cast<hts_pos_t>(std::min(start - 1, index_reach(index_path) - 1));
}

// BCF, compressed or not, from a file or a stream: the header, then each
// record, as the VCF text htslib prints for them. With a CSI index beside a
// BCF file, the records of one chromosome can be read alone.
class BcfSource : public ByteSource {
public:
    BcfSource(std::string path, htsFile* file, bool regular) : path_(std::move(path)), file_(file), regular_(regular) {}
    ~BcfSource() override {
        if (iterator_) hts_itr_destroy(iterator_);
        if (index_) hts_idx_destroy(index_);
        if (record_) bcf_destroy(record_);
        if (header_) bcf_hdr_destroy(header_);
        if (file_) hts_close(file_);
        free(text_.s);
    }

    // Reads the header; false (and a reason) when it cannot.
    bool prepare(std::string& reason) {
        // Decompressed on this thread: with helper threads reading ahead, a
        // file that breaks off fails as soon as one of them meets the break,
        // and runs of the same file would keep different numbers of records.
        header_ = bcf_hdr_read(file_);
        record_ = bcf_init();
        if (!header_ || !record_ || bcf_hdr_format(header_, 0, &text_) < 0) {
            reason = "corrupt";
            return false;
        }
        return true;
    }

    long read(char* destination, size_t capacity) override {
        // Whole records are formatted into the text and handed out from it;
        // what is left of the text moves to its front first, so that it
        // never grows past one read and a record.
        if (taken_ > 0) {
            std::memmove(text_.s, text_.s + taken_, text_.l - taken_);
            text_.l -= taken_;
            taken_ = 0;
        }
        while (text_.l < capacity && !at_end_ && !failed_) format_next();
        const size_t count = std::min(capacity, text_.l - taken_);
        if (count == 0 && failed_) return -1;
        std::memcpy(destination, text_.s + taken_, count);
        taken_ += count;
        return static_cast<long>(count);
    }

    std::string error_text() const override { return error_; }
    uint64_t position() const override {
        if (file_->format.compression == bgzf) return static_cast<uint64_t>(bgzf_tell(file_->fp.bgzf)) >> 16;
        const off_t at = htell(file_->fp.hfile);
        return at > 0 ? static_cast<uint64_t>(at) : 0;
    }

    bool restrict_to(const std::string& chromosome, int64_t start) override {
        if (!regular_ || taken_ > 0 || file_->format.compression != bgzf) return false;
        if (!index_shape_usable(path_ + ".csi")) return false;
        index_ = bcf_index_load3(path_.c_str(), nullptr, HTS_IDX_SILENT_FAIL);
        if (!index_) return false;
        const int64_t after_header = bgzf_tell(file_->fp.bgzf);
        const int tid = bcf_hdr_name2id(header_, chromosome.c_str());
        int first = -1;  // the first record's outcome: -1 none
        if (tid >= 0 && start <= 0) {
            // A window open at its start takes a record at POS 0, which BCF
            // keeps before position 1, where no query reaches: the records
            // are read one after the other from the chromosome's first to its
            // last (an index holds only files whose chromosomes are contiguous).
            hts_itr_t* whole = bcf_itr_queryi(index_, tid, 0, HTS_POS_MAX);
            if (whole && whole->n_off > 0 &&
                bgzf_seek(file_->fp.bgzf, static_cast<int64_t>(whole->off[0].u), SEEK_SET) == 0) {
                only_chromosome_ = tid;
                first = read_next();
            }
            if (whole) hts_itr_destroy(whole);
        } else if (tid >= 0) {
            iterator_ = bcf_itr_queryi(index_, tid, query_begin(start, path_ + ".csi"), HTS_POS_MAX);
            first = iterator_ ? bcf_itr_next(file_, iterator_, record_) : -1;
            // With no record from the start on, the chromosome is read from
            // its beginning (the window skips its lines), as for an indexed
            // VCF: the run then knows that the chromosome is in the file.
            if (first == -1) {
                if (iterator_) hts_itr_destroy(iterator_);
                iterator_ = bcf_itr_queryi(index_, tid, 0, HTS_POS_MAX);
                first = iterator_ ? bcf_itr_next(file_, iterator_, record_) : -1;
            }
        }
        if (first == -1) {
            // A chromosome without a record is read as without the index:
            // the whole file, every line of which the window skips, so that
            // what the run tells of the file is the same.
            if (iterator_) hts_itr_destroy(iterator_);
            iterator_ = nullptr;
            hts_idx_destroy(index_);
            index_ = nullptr;
            if (bgzf_seek(file_->fp.bgzf, after_header, SEEK_SET) < 0) {
                failed_ = true;
                error_ = "corrupt";
            }
            return false;
        }
        if (first < -1 || vcf_format(header_, record_, &text_) < 0) {
            failed_ = true;
            error_ = "corrupt";
        }
        return true;
    }

private:
    // The next record, through the iterator when there is one; -1 at the
    // end, and past the chromosome read alone.
    int read_next() {
        if (iterator_) return bcf_itr_next(file_, iterator_, record_);
        const int result = bcf_read(file_, header_, record_);
        return result == 0 && only_chromosome_ >= 0 && record_->rid != only_chromosome_ ? -1 : result;
    }

    void format_next() {
        const int result = read_next();
        if (result == -1) {
            at_end_ = true;
            return;
        }
        if (result < -1 || vcf_format(header_, record_, &text_) < 0) {
            failed_ = true;
            error_ = "corrupt";
        }
    }

    std::string path_;
    htsFile* file_;
    bool regular_;
    bcf_hdr_t* header_ = nullptr;
    bcf1_t* record_ = nullptr;
    hts_idx_t* index_ = nullptr;
    hts_itr_t* iterator_ = nullptr;
    int only_chromosome_ = -1;  // read without the iterator: the chromosome whose records end the reading
    kstring_t text_ = {0, 0, nullptr};
    size_t taken_ = 0;  // of text_, already handed out
    bool at_end_ = false;
    bool failed_ = false;
    std::string error_;
};

struct RecordSpan {
    uint64_t first = 0;  // virtual offset of the first record
    uint64_t end = 0;    // virtual offset just after the last record
};

// The span of the records on sequence `tid` that overlap `begin` (0-based)
// or lie after it; `span` stays empty when there is none. False when the
// index cannot be queried.
bool query_span(tbx_t* index, int tid, hts_pos_t begin, std::optional<RecordSpan>& span) {
    span.reset();
    hts_itr_t* iterator = tbx_itr_queryi(index, tid, begin, HTS_POS_MAX);
    if (!iterator) return false;
    for (int i = 0; i < iterator->n_off; ++i) {
        const hts_pair64_max_t& chunk = iterator->off[i];
        if (!span) span = RecordSpan{chunk.u, chunk.v};
        span->first = std::min<uint64_t>(span->first, chunk.u);
        span->end = std::max<uint64_t>(span->end, chunk.v);
    }
    tbx_itr_destroy(iterator);
    return true;
}

bool older_than(const std::string& index_path, const std::string& path) {
    struct stat index_status {}, file_status {};
    if (::stat(index_path.c_str(), &index_status) != 0 || ::stat(path.c_str(), &file_status) != 0) return true;
    if (index_status.st_mtim.tv_sec != file_status.st_mtim.tv_sec)
        return index_status.st_mtim.tv_sec < file_status.st_mtim.tv_sec;
    return index_status.st_mtim.tv_nsec < file_status.st_mtim.tv_nsec;
}

// The index laid out the way the reader and the window see a VCF: sequence
// name in column 1, a 1-based position in column 2, '#' lines left out.
bool laid_out_for_vcf(const tbx_conf_t& conf) {
    int format = conf.preset & 0xffff;
    if (conf.preset & TBX_UCSC) return false;
    if (format != TBX_VCF && format != TBX_GENERIC) return false;
    if (format == TBX_GENERIC && conf.ec != 0 && conf.ec != 2) return false;
    return conf.sc == 1 && conf.bc == 2 && conf.meta_char == '#' && conf.line_skip == 0;
}

struct IndexHandle {
    tbx_t* index = nullptr;
    ~IndexHandle() {
        if (index) tbx_destroy(index);
    }
};

}  // namespace

std::unique_ptr<ByteSource> open_input_source(const std::string& path, int threads, InputKind kind,
                                              std::string& reason) {
    silence_htslib();
    hFILE* file = open_file(path, reason);
    if (!file) return nullptr;
    struct stat status {};
    const bool regular = path != "-" && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    // What the first bytes are, without taking them from a stream.
    htsFormat format {};
    errno = 0;
    if (hts_detect_format2(file, nullptr, &format) < 0) {
        reason = std::strerror(errno ? errno : EIO);
        hclose_abruptly(file);
        return nullptr;
    }
    if (format.format == bcf) {
        htsFile* opened = hts_hopen(file, path.c_str(), "rb");
        if (!opened) {
            reason = "corrupt";
            hclose_abruptly(file);
            return nullptr;
        }
        auto source = std::make_unique<BcfSource>(path, opened, regular);
        if (!source->prepare(reason)) return nullptr;
        return source;
    }
    const char* not_text = kind == InputKind::Vcf ? "not a VCF" : "not text";
    unsigned char magic[2] = {0, 0};
    const ssize_t peeked = hpeek(file, magic, sizeof magic);
    if (peeked < 2 || magic[0] != 0x1f || magic[1] != 0x8b) return std::make_unique<PlainSource>(file, not_text);

    BGZF* compressed = bgzf_hopen(file, "r");
    if (!compressed) {
        reason = "corrupt";
        hclose_abruptly(file);
        return nullptr;
    }
    auto source = std::make_unique<CompressedSource>(path, compressed);
    source->prepare(regular, threads, not_text);
    return source;
}

std::optional<IndexedRange> find_indexed_range(const std::string& path, const std::string& chromosome, int64_t start) {
    silence_htslib();
    // Only local files: htslib would take a "scheme://" name for a URL.
    if (path.find("://") != std::string::npos) return std::nullopt;
    IndexHandle handle;
    std::string found_path;
    for (const char* suffix : {".tbi", ".csi"}) {
        std::string index_path = path + suffix;
        struct stat status {};
        if (::stat(index_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        // An index older than its file may point anywhere: scan instead.
        if (older_than(index_path, path)) return std::nullopt;
        handle.index = tbx_index_load3(path.c_str(), index_path.c_str(), HTS_IDX_SILENT_FAIL);
        if (handle.index) {
            found_path = index_path;
            break;
        }
    }
    if (!handle.index || !laid_out_for_vcf(handle.index->conf) || !index_shape_usable(found_path)) return std::nullopt;
    tbx_t* index = handle.index;

    IndexedRange range;
    range.index_path = found_path;
    int tid = tbx_name2id(index, chromosome.c_str());
    // An index that knows no record of the chromosome cannot be checked
    // against the file: the reader scans.
    if (tid < 0) return std::nullopt;
    std::optional<RecordSpan> own;
    if (!query_span(index, tid, 0, own) || !own) return std::nullopt;

    // Sequences lie one after the other in a file an index fits, numbered
    // in the order the file holds them (as the index was built): the
    // sequences on either side end before this one and begin after it.
    // Only those two are asked: a query costs as much as its sequence's
    // bins, and a draft assembly has tens of thousands of sequences.
    int count = 0;
    const char** names = tbx_seqnames(index, &count);
    free(names);
    bool anything_before = false;
    for (const int other : {tid - 1, tid + 1}) {
        if (other < 0 || other >= count) continue;
        std::optional<RecordSpan> span;
        if (!query_span(index, other, 0, span)) return std::nullopt;
        if (!span) continue;
        if (other < tid && span->end <= own->first) anything_before = true;
        else if (other < tid || span->first < own->end) return std::nullopt;
    }

    uint64_t offset = own->first;
    if (start > 0) {
        // Records that overlap the start may begin before it; the window
        // tests POS again, so starting early only costs skipped lines.
        std::optional<RecordSpan> from_start;
        // With no record from the start on, the chromosome is read from its
        // beginning: where it starts, the index can be checked.
        if (!query_span(index, tid, query_begin(start, found_path), from_start)) return std::nullopt;
        if (from_start) offset = from_start->first;
    }
    // The first sequence's part begins where the header ends, which the
    // reader has just read.
    if (!anything_before && offset == own->first) range.begin = IndexedRange::Begin::AfterHeader;
    else range.begin = IndexedRange::Begin::Seek;
    range.offset = offset;
    return range;
}

std::string index_set_aside(const std::string& path) {
    const std::string index_path = path + ".csi";
    struct stat status {};
    if (::stat((path + ".tbi").c_str(), &status) == 0 || ::stat(index_path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode) || older_than(index_path, path) || index_shape_usable(index_path))
        return "";
    return index_path;
}

std::vector<std::string> indexed_chromosomes(const std::string& path) {
    silence_htslib();
    std::vector<std::string> names;
    if (path.find("://") != std::string::npos) return names;
    for (const char* suffix : {".tbi", ".csi"}) {
        const std::string index_path = path + suffix;
        struct stat status {};
        if (::stat(index_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || older_than(index_path, path)) continue;
        IndexHandle handle;
        handle.index = tbx_index_load3(path.c_str(), index_path.c_str(), HTS_IDX_SILENT_FAIL);
        if (!handle.index) continue;
        int count = 0;
        const char** seqnames = tbx_seqnames(handle.index, &count);
        // One more than the warning's others: the chosen chromosome may be among them.
        for (int i = 0; i < count && names.size() <= ChromosomeSightings::kOthers; ++i) names.emplace_back(seqnames[i]);
        free(seqnames);
        break;
    }
    return names;
}
