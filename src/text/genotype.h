// The one genotype splitter: a GT text cut into its first two alleles. Each
// command keeps its own rules about which separators count and what it does
// with the pieces.
#pragma once

#include <cstddef>
#include <string_view>

struct Alleles {
    std::string_view first;   // the whole text when there is no separator
    std::string_view second;  // up to the next separator; empty when count is 1
    int count = 0;            // pieces: 1, 2, or 3 for more than two
};

// '/' when the genotype holds one, else '|': the separator a call is cut at
// when "/" and "|" are not taken alike.
inline char call_separator(std::string_view gt) {
    for (char c : gt)
        if (c == '/') return '/';
    return '|';
}

// Cuts `gt` at the first byte that is one of `separators`; the second allele
// runs to the next such byte.
inline Alleles split_alleles(std::string_view gt, std::string_view separators) {
    auto is_separator = [separators](char c) {
        for (char s : separators)
            if (c == s) return true;
        return false;
    };
    Alleles alleles;
    // The usual call, "a/b": one byte each side.
    if (gt.size() == 3 && is_separator(gt[1]) && !is_separator(gt[0]) && !is_separator(gt[2])) {
        alleles.first = gt.substr(0, 1);
        alleles.second = gt.substr(2, 1);
        alleles.count = 2;
        return alleles;
    }
    size_t cut = 0;
    while (cut < gt.size() && !is_separator(gt[cut])) ++cut;
    alleles.first = gt.substr(0, cut);
    if (cut == gt.size()) {
        alleles.count = 1;
        return alleles;
    }
    size_t next = cut + 1;
    while (next < gt.size() && !is_separator(gt[next])) ++next;
    alleles.second = gt.substr(cut + 1, next - cut - 1);
    alleles.count = next == gt.size() ? 2 : 3;
    return alleles;
}

inline Alleles split_alleles(std::string_view gt, char separator) {
    return split_alleles(gt, std::string_view(&separator, 1));
}
