// The fasta haplotype builder: a window, a reference and a phased VCF
// (input: "chr start end", NUL, the reference, NUL, the VCF).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/haplotypes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Cut at the first two NULs: the window text, the reference bytes and the VCF bytes; any
    // missing part is empty.
    std::vector<std::string_view> parts = fuzz::cut(input, '\0', 3);
    std::vector<std::string_view> bounds = fuzz::cut(parts[0], ' ', 3);
    const std::string chromosome(bounds[0]);
    const int start_bound = haplo::window_bound(std::string(bounds[1]));
    const int end_bound = haplo::window_bound(std::string(bounds[2]));

    const std::string reference = fuzz::write_file("reference.fa", parts[1]);
    const std::string vcf = fuzz::write_file("input.vcf", parts[2]);
    haplo::PositionScan scan;
    // The VCF's positions are scanned only when either bound read as zero; otherwise the scan
    // stays default-built when the window is resolved.
    if (start_bound == 0 || end_bound == 0) scan = haplo::scan_positions(vcf, 1);
    const haplo::Window window = haplo::resolve_window(start_bound, end_bound, scan);
    haplo::ReferenceCut cut = haplo::cut_reference(reference, 1, {window});
    // Exactly one window was passed, so anything but one text and one usable flag aborts.
    if (cut.texts.size() != 1 || cut.usable.size() != 1) abort();

    MalformedLines malformed;
    LineReader reader(vcf, 1);
    haplo::VariantTable table =
        haplo::read_variants(reader, {haplo::LineFilter{chromosome, start_bound, end_bound}}, malformed, size % 2 == 0);
    // One line filter was given, so `kept` must hold exactly one entry.
    if (table.kept.size() != 1) abort();
    // An unusable reference cut or a VCF with no FORMAT column ends the run before any haplotype
    // is built.
    if (!cut.usable[0] || !table.format_found) return 0;
    // One flag per variant, shared by every haplotype built below.
    std::vector<char> not_applied(table.variants.size(), 0);
    std::string haplotype;
    // Each sample gets two haplotypes, h = 0 and 1, built into the same string from the one
    // window's reference text.
    for (size_t sample = 0; sample < table.samples.size(); ++sample)
        for (int h = 0; h < 2; ++h)
            haplo::build_haplotype(cut.texts[0], window.start, table, table.kept[0], sample, h, haplotype,
                                   not_applied);
    return 0;
}
